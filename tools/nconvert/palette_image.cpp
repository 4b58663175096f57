// Median cut: the box of colours with the widest spread is split at the pixel-weighted median of
// its widest channel until the palette is full.
#include "palette_image.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace nconvert {
namespace {

// One distinct colour from the histogram with its pixel count, which weights both the median split
// and the palette average.
struct Colour {
    QRgb rgb;
    std::uint32_t pixels;
};

int Channel(QRgb rgb, int c) {
    return c == 0 ? qRed(rgb) : c == 1 ? qGreen(rgb) : qBlue(rgb);
}

// A half-open range of the colour list; splitting sorts only this range, so boxes stay disjoint
// and together cover the whole list.
struct Box {
    std::size_t begin, end;  // a range of the colour list
    int widestChannel = 0;
    int spread = 0;

    void Measure(const std::vector<Colour>& colours) {
        std::array<int, 3> low{255, 255, 255}, high{0, 0, 0};
        for (std::size_t i = begin; i < end; ++i)
            for (int c = 0; c < 3; ++c) {
                low[c] = std::min(low[c], Channel(colours[i].rgb, c));
                high[c] = std::max(high[c], Channel(colours[i].rgb, c));
            }
        // Starting below zero means a one-colour box still chooses channel 0 with spread 0, which
        // the split loop treats as unsplittable.
        spread = -1;
        for (int c = 0; c < 3; ++c)
            if (high[c] - low[c] > spread) {
                spread = high[c] - low[c];
                widestChannel = c;
            }
    }
};

QRgb Average(const std::vector<Colour>& colours, const Box& box) {
    std::array<std::uint64_t, 3> sum{};
    std::uint64_t pixels = 0;
    for (std::size_t i = box.begin; i < box.end; ++i) {
        for (int c = 0; c < 3; ++c)
            sum[c] += std::uint64_t(Channel(colours[i].rgb, c)) * colours[i].pixels;
        pixels += colours[i].pixels;
    }
    // Adding half the pixel count rounds to the nearest value, e.g. sum 3 over 2 pixels gives 2;
    // boxes are never empty, so pixels is never zero.
    auto mean = [&](int c) { return static_cast<int>((sum[c] + pixels / 2) / pixels); };
    return qRgb(mean(0), mean(1), mean(2));
}

}  // namespace

QImage ToPaletteImage(const QImage& source, int maxColours, std::optional<QRgb> transparent) {
    const QImage rgb = source.convertToFormat(QImage::Format_RGB32);
    const int width = rgb.width(), height = rgb.height();

    QHash<QRgb, std::uint32_t> histogram;
    for (int y = 0; y < height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < width; ++x)
            ++histogram[line[x] | 0xFF000000u];
    }
    const QRgb clear = transparent ? (*transparent | 0xFF000000u) : 0;
    // The transparent colour only takes a palette slot when some pixel actually has it.
    const bool hasClear = transparent && histogram.contains(clear);

    std::vector<Colour> colours;
    colours.reserve(static_cast<std::size_t>(histogram.size()));
    for (auto it = histogram.cbegin(); it != histogram.cend(); ++it)
        if (!hasClear || it.key() != clear) colours.push_back({it.key(), it.value()});

    // With 256 colours and a transparent pixel present, 255 boxes remain for the other colours.
    const std::size_t paletteRoom =
        static_cast<std::size_t>(std::clamp(maxColours, 2, 256) - (hasClear ? 1 : 0));
    std::vector<Box> boxes;
    if (!colours.empty()) {
        boxes.push_back({0, colours.size()});
        boxes.back().Measure(colours);
    }
    while (boxes.size() < paletteRoom) {
        auto widest = std::max_element(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) {
            return a.spread < b.spread;
        });
        // The loop ends early when every box holds a single colour, so a picture with few enough
        // colours keeps each colour exactly.
        if (widest == boxes.end() || widest->spread <= 0) break;  // every box is one colour
        Box box = *widest;
        const int c = box.widestChannel;
        std::sort(colours.begin() + static_cast<std::ptrdiff_t>(box.begin),
                  colours.begin() + static_cast<std::ptrdiff_t>(box.end),
                  [c](const Colour& a, const Colour& b) {
                      return Channel(a.rgb, c) < Channel(b.rgb, c);
                  });
        std::uint64_t total = 0, running = 0;
        for (std::size_t i = box.begin; i < box.end; ++i)
            total += colours[i].pixels;
        // The cut falls after the colour where the running pixel count first reaches half, but
        // never after the last colour; e.g. counts 1, 1, 6 give a total of 8, the count never
        // reaches half before the last colour, so the cut is 2 and the 6-pixel colour is alone.
        std::size_t cut = box.begin + 1;  // both halves keep at least one colour
        for (std::size_t i = box.begin; i + 1 < box.end; ++i) {
            running += colours[i].pixels;
            cut = i + 1;
            if (2 * running >= total) break;
        }
        Box low{box.begin, cut}, high{cut, box.end};
        low.Measure(colours);
        high.Measure(colours);
        *widest = low;
        boxes.push_back(high);
    }

    QVector<QRgb> palette;
    QHash<QRgb, uchar> indexOf;
    if (hasClear) {
        indexOf.insert(clear, 0);
        // Index 0 keeps its RGB with alpha cleared, so only the chosen colour becomes transparent.
        palette.push_back(clear & 0x00FFFFFFu);  // alpha 0: the PNG's tRNS entry
    }
    for (const Box& box : boxes) {
        // There are at most 256 entries (the transparent one plus paletteRoom boxes), so every
        // index fits in a uchar.
        const auto index = static_cast<uchar>(palette.size());
        for (std::size_t i = box.begin; i < box.end; ++i)
            indexOf.insert(colours[i].rgb, index);
        palette.push_back(Average(colours, box));
    }

    QImage out(width, height, QImage::Format_Indexed8);
    out.setColorTable(palette);
    for (int y = 0; y < height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        uchar* target = out.scanLine(y);
        for (int x = 0; x < width; ++x)
            target[x] = indexOf.value(line[x] | 0xFF000000u);
    }
    return out;
}

}  // namespace nconvert
