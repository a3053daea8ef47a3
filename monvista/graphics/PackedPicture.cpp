#include "monvista/graphics/PackedPicture.h"

#include <cstring>

namespace {

// Fast deflate: the drawings pack well at once and no stronger level is worth its time.
constexpr int kLevel = 3;

} // namespace

PackedPicture::PackedPicture(const QImage& picture)
{
    if (picture.isNull())
        return;
    m_size = picture.size();
    m_format = picture.format();
    m_bytesPerLine = picture.bytesPerLine();
    m_dotsPerMeterX = picture.dotsPerMeterX();
    m_dotsPerMeterY = picture.dotsPerMeterY();
    m_colours = picture.colorTable();
    m_bits = qCompress(picture.constBits(), int(picture.sizeInBytes()), kLevel);
    if (m_bits.size() > picture.sizeInBytes() / 2) {
        m_bits.clear(); // a photograph-like picture: unpacking would cost more than it saves
        return;
    }
    m_bits.squeeze(); // the packing's buffer is as large as the picture
}

QImage PackedPicture::unpack() const
{
    if (m_bits.isEmpty())
        return QImage();
    const QByteArray bits = qUncompress(m_bits);
    QImage picture(m_size, m_format);
    if (picture.isNull() || picture.bytesPerLine() != m_bytesPerLine || bits.size() != picture.sizeInBytes())
        return QImage();
    std::memcpy(picture.bits(), bits.constData(), size_t(bits.size()));
    picture.setColorTable(m_colours);
    picture.setDotsPerMeterX(m_dotsPerMeterX);
    picture.setDotsPerMeterY(m_dotsPerMeterY);
    return picture;
}
