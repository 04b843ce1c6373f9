"""Control ids of the main dialog, as the dialog template numbers them."""

CANVAS = 1001
CHECK_GDIP = 1002
ALPHA_GROUP = 1003
ALPHA_TRACK = 1004
ALPHA_EDIT = 1005
OPQ = 1006
PCT50 = 1007
PCT75 = 1008
PCT25 = 1009
TRNS = 1010
PALETTE = 1014
