// Frames of the centre's picture as a hostile centre could send them, decoded onto a desktop's
// mirror. The content comes from the input and is packed here, so the decoder behind the packing
// is what the fuzzer reaches; a leading byte with its highest bit set hands the rest over as a
// whole frame instead. A frame refused leaves the picture as it was; one taken leaves it whole.

#include "fuzz/common/FuzzSupport.h"
#include "fuzz/common/SmallPicture.h"

#include <QtEndian>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace host::centre;
    if (size == 0)
        return 0;
    const QByteArray rest(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    QByteArray frame;
    if (data[0] & 0x80) {
        frame = rest;
    } else {
        frame = QByteArray("MVF") + char(kLinkProtocolVersion) +
                char(data[0] & 1 ? quint8(FrameKind::Change) : quint8(FrameKind::Keyframe));
        char numbers[24];
        qToLittleEndian<quint64>(7, numbers);
        qToLittleEndian<qint64>(1'766'000'000'000, numbers + 8);
        qToLittleEndian<qint64>(1'766'000'000'100, numbers + 16);
        frame += QByteArray(numbers, 24) + qCompress(rest, 1);
    }
    const CentrePicture before = fuzz::smallPicture();
    CentrePicture picture = before;
    QString error;
    if (applyFrame(frame, picture, &error)) {
        fuzz::check(picture.isWhole(), "a frame taken left the picture malformed");
    } else {
        fuzz::check(picture == before, "a frame refused changed the picture", error);
        fuzz::check(!error.isEmpty(), "a frame refused without a reason");
    }
    return 0;
}
