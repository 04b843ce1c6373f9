#include "tests/robust/null_pointer_carrier.h"

#include "tests/support/wait.h"

namespace {

const wchar_t kCarrierClass[] = L"Lintrove test: null-pointer carrier";

HMODULE ThisModule(DWORD flags) {
    HMODULE self = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | flags, reinterpret_cast<LPCWSTR>(&kCarrierClass),
                       &self);
    return self;
}

LRESULT CALLBACK CarrierProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_APP:
            SendMessageW(reinterpret_cast<HWND>(wParam), LOWORD(lParam), HIWORD(lParam), 0);
            return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// In the program's thread. Wine loads a hook's DLL into the hooked process for
// each call and unloads it after: the carrier's procedure lives here, so the
// DLL stays loaded in that process from the first call on.
LRESULT CALLBACK PlantCarrier(int code, WPARAM wParam, LPARAM lParam) {
    static bool planted = false;
    if (!planted) {
        planted = true;
        const HMODULE self = ThisModule(GET_MODULE_HANDLE_EX_FLAG_PIN);
        WNDCLASSEXW carrierClass = {};
        carrierClass.cbSize = sizeof(carrierClass);
        carrierClass.lpfnWndProc = CarrierProc;
        carrierClass.hInstance = self;
        carrierClass.lpszClassName = kCarrierClass;
        RegisterClassExW(&carrierClass);
        CreateWindowExW(0, kCarrierClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, self, nullptr);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

HWND FindCarrier(DWORD threadId) {
    HWND carrier = nullptr;
    while ((carrier = FindWindowExW(HWND_MESSAGE, carrier, kCarrierClass, nullptr)) != nullptr) {
        if (GetWindowThreadProcessId(carrier, nullptr) == threadId) return carrier;
    }
    return nullptr;
}

}  // namespace

HWND StartNullPointerCarrier(HWND programWindow, DWORD waitMs) {
    const DWORD threadId = GetWindowThreadProcessId(programWindow, nullptr);
    const HHOOK hook = SetWindowsHookExW(WH_GETMESSAGE, PlantCarrier,
                                         ThisModule(GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT), threadId);
    if (hook == nullptr) return nullptr;
    // The hook runs when the thread next takes a message from its queue.
    PostMessageW(programWindow, WM_NULL, 0, 0);
    HWND carrier = nullptr;
    WaitUntil("the carrier's window in the program's thread", waitMs, [&] {
        carrier = FindCarrier(threadId);
        return carrier != nullptr;
    });
    UnhookWindowsHookEx(hook);
    return carrier;
}
