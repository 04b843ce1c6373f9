// Resource and control ids, shared by lintrove.rc and the code.
#pragma once

#define IDD_MAIN 1000

#define IDC_CANVAS 1001
#define IDC_CHECKGDIP 1002
#define IDC_ALPHAGROUP 1003
#define IDC_ALPHATRACK 1004
#define IDC_ALPHAEDIT 1005
#define IDC_OPQ 1006
#define IDC_50PCT 1007
#define IDC_75PCT 1008
#define IDC_25PCT 1009
#define IDC_TRNS 1010
#define IDC_PALETTE 1014
