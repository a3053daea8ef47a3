#pragma once

// A floor plan kept while its map is covered: its pixels deflated. Floor plans are drawings with
// long runs of one colour, so a 4 MB picture keeps in some 50 KB and comes back pixel for pixel.

#include <QByteArray>
#include <QImage>

class PackedPicture final
{
public:
    PackedPicture() = default;
    // A null picture packs to an empty one, and so does one that would not pack to half its size.
    explicit PackedPicture(const QImage& picture);

    bool isEmpty() const { return m_bits.isEmpty(); }
    qsizetype packedBytes() const { return m_bits.size(); }
    // The picture as it was packed; a null image when empty or when its bytes do not fit.
    QImage unpack() const;

private:
    QByteArray m_bits;
    QSize m_size;
    QImage::Format m_format = QImage::Format_Invalid;
    qsizetype m_bytesPerLine = 0;
    int m_dotsPerMeterX = 0;
    int m_dotsPerMeterY = 0;
    QList<QRgb> m_colours;
};
