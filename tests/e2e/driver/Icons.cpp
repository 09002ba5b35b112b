/*
 * Draws four stock system icons, each into a fresh off-screen 32-bit bitmap filled with the
 * background colour, and returns their pixels as hex text in one JSON event.
 */
#include "driver/Icons.h"

#include "driver/Json.h"

namespace driver {

namespace {

// which: the resource number of IDI_HAND and its kin (the wide form).
std::string Render(LPCWSTR which, COLORREF background, int size) {
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = size;
    // A positive height would store the bottom row first and turn the output upside down.
    bi.bmiHeader.biHeight = -size; // top down
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT all = {0, 0, size, size};
    HBRUSH brush = CreateSolidBrush(background);
    FillRect(dc, &all, brush);
    DeleteObject(brush);
    DrawIconEx(dc, 0, 0, LoadIconW(nullptr, which), size, size, 0, nullptr, DI_NORMAL);
    // GDI may batch drawing calls, so they are flushed before the bitmap's memory is read
    // directly.
    GdiFlush();
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    const auto* p = static_cast<const unsigned char*>(bits);
    // Rows of 32-bit pixels need no padding, so one running pointer covers the image. A pure red
    // pixel has the colour bytes 00 00 ff in memory and comes out as "ff0000".
    for (int i = 0; i < size * size; ++i, p += 4)
        for (int c : {2, 1, 0}) { // BGRA in memory, RGB out
            hex += digits[p[c] >> 4];
            hex += digits[p[c] & 15];
        }
    // The bitmap must be out of the device context before it can be deleted.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return hex;
}

} // namespace

std::string IconsJson(COLORREF background) {
    int size = GetSystemMetrics(SM_CXICON);
    JsonObject o("icons");
    o.Number("size", size)
        .Text("hand", Render(MAKEINTRESOURCEW(32513), background, size))
        .Text("exclamation", Render(MAKEINTRESOURCEW(32515), background, size))
        .Text("asterisk", Render(MAKEINTRESOURCEW(32516), background, size))
        .Text("question", Render(MAKEINTRESOURCEW(32514), background, size));
    return o.Done();
}

} // namespace driver
