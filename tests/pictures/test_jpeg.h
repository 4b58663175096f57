// Real JPEG pictures made by Qt for the picture tests, cut into 128-byte chunks.
#pragma once

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <cstdio>
#include <string>
#include <vector>

namespace nimbra::test {

// A small picture whose pattern depends on `seed`; about 15 to 25 chunks.
inline std::string MakeJpeg(int seed) {
    QImage image(64, 48, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixelColor(x, y,
                                QColor((x * 4 + seed * 40) % 256, (y * 5 + seed * 17) % 256,
                                       (x * y * 7919 + seed * 104729) % 251));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 80);
    return bytes.toStdString();
}

// The picture as the satellite sends it: 128-byte chunks, the last one zero-padded.
inline std::vector<std::string> CutIntoChunks(const std::string& jpeg) {
    std::vector<std::string> chunks;
    for (std::size_t at = 0; at < jpeg.size(); at += 128) {
        std::string chunk = jpeg.substr(at, 128);
        chunk.resize(128, '\0');
        chunks.push_back(chunk);
    }
    return chunks;
}

// "2026-12-12 21:04:05" plus `seconds`.
inline std::string TimeAt(int seconds) {
    const int s = 21 * 3600 + 4 * 60 + 5 + seconds;
    char text[32];
    std::snprintf(text, sizeof text, "2026-12-%02d %02d:%02d:%02d", 12 + s / 86400, s / 3600 % 24,
                  s / 60 % 60, s % 60);
    return text;
}

}  // namespace nimbra::test
