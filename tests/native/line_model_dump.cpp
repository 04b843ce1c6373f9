// Prints the pixels of the native closed-form line model (line_model.h) for
// each case read from stdin, "WIDTH HEIGHT X0 Y0 X1 Y1" a line, as one line of
// "X,Y" pairs in order from start to end ("-" for none), so that another port
// of the same model can be compared with it case by case.
#include <cstdio>

#include "line_model.h"

int main() {
    long width = 0, height = 0, x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    while (std::scanf("%ld %ld %ld %ld %ld %ld", &width, &height, &x0, &y0, &x1, &y1) == 6) {
        const auto pixels = line_model::LinePixels(width, height, x0, y0, x1, y1);
        if (pixels.empty()) std::fputs("-", stdout);
        for (size_t i = 0; i < pixels.size(); ++i) {
            std::printf("%s%d,%d", i == 0 ? "" : " ", static_cast<int>(pixels[i].x), static_cast<int>(pixels[i].y));
        }
        std::fputc('\n', stdout);
    }
    return 0;
}
