// qbrefhost: a minimal container for checking the harness without the player.
//   qbrefhost MOVIE        embeds the control, passes the player settings and
//                          MOVIE, calls Play and runs until closed
//   qbrefhost --box TEXT [warning]
//                          shows TEXT in an error box (a warning box)
//                          captioned "Quirebook", then ends; \r \n \\ are
//                          decoded, and \q stands for a quotation mark, which
//                          command lines mangle
// Its window is titled "Quirebook", so the driver treats it as the player.
#include "host/Embed.h"

#include <shellapi.h>

#include <string>

namespace {

refhost::Embedded g_control;

std::wstring Unescape(const std::wstring& s) {
    std::wstring out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != L'\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        wchar_t c = s[++i];
        out += c == L'r' ? L'\r' : c == L'n' ? L'\n' : c == L'q' ? L'"' : c;
    }
    return out;
}

void PassSettings() {
    using namespace refhost;
    g_control.Put(L"FrameNum", IntValue(-1));
    g_control.Put(L"Playing", BoolValue(false));
    g_control.Put(L"Quality", IntValue(1));
    g_control.Put(L"ScaleMode", IntValue(0));
    g_control.Put(L"AlignMode", IntValue(0));
    g_control.Put(L"BackgroundColor", IntValue(-1));
    g_control.Put(L"Loop", BoolValue(true));
    g_control.Put(L"WMode", TextValue(L"Window"));
    g_control.Put(L"Menu", BoolValue(true));
    g_control.Put(L"Scale", TextValue(L"ShowAll"));
    g_control.Put(L"DeviceFont", BoolValue(false));
    g_control.Put(L"EmbedMovie", BoolValue(false));
    g_control.Put(L"Quality2", TextValue(L"High"));
    g_control.Put(L"AllowFullscreen", BoolValue(false));
}

LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_SIZE: {
        RECT client;
        GetClientRect(hwnd, &client);
        g_control.Resize(client);
        return 0;
    }
    case WM_DESTROY:
        g_control.Destroy();
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

HWND CreateMainWindow(HINSTANCE instance) {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = L"QbRefHostWindow";
    RegisterClassW(&wc);
    return CreateWindowExW(0, wc.lpszClassName, L"Quirebook", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                           194, 168, 696, 480, nullptr, nullptr, instance, nullptr);
}

int Run(HWND window, const std::wstring& movie) {
    long version = 0;
    if (!g_control.Create(window) || !g_control.GetInt(L"FlashVersion", version) ||
        (version >> 16) < 3)
        return 3;
    PassSettings();
    g_control.Put(L"Movie", refhost::TextValue(movie));
    g_control.Call(L"Play");
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argc < 2)
        return 2;
    OleInitialize(nullptr);
    HWND window = CreateMainWindow(instance);
    ShowWindow(window, SW_SHOWMAXIMIZED);
    UpdateWindow(window);
    int rc = 0;
    if (std::wstring(argv[1]) == L"--box" && argc >= 3) {
        UINT icon =
            argc >= 4 && std::wstring(argv[3]) == L"warning" ? MB_ICONWARNING : MB_ICONERROR;
        MessageBoxW(window, Unescape(argv[2]).c_str(), L"Quirebook", icon | MB_OK);
        DestroyWindow(window);
    } else {
        rc = Run(window, argv[1]);
    }
    OleUninitialize();
    LocalFree(argv);
    return rc;
}
