/*
 * Checks how LWCardImageSupport::scaleImageData decides between keeping, shrinking and re-encoding
 * an image. Inputs are built in memory: generated pictures go through Qt's writers, while GIF
 * bytes are assembled by hand. Except for undecodable data, a small wrapper runs the scaler and
 * gathers its return value and both out parameters. Byte equality shows that an input survived;
 * decoding and format detection judge new bytes. The tests share no state, so their order does not
 * matter.
 */
#include "LWCardImageSupport.h"
#include "LWTestLogCapture.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <functional>
#include <gtest/gtest.h>
#include <random>

namespace {

// Quality -1 leaves the choice to Qt. A failed write is recorded with EXPECT, because ASSERT
// cannot be used in a function that returns a value, so the caller still goes on.
QByteArray encode(const QImage& image, const char* format, int quality = -1)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    EXPECT_TRUE(writer.write(image)) << format;
    return bytes;
}

// A flat colour: tiny as PNG, larger as JPEG.
QImage flatImage(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(40, 120, 200));
    return image;
}

// Gradients with seeded noise, like a photograph: PNG compresses it badly, JPEG well.
QImage photoImage(int width, int height, bool withAlpha = false)
{
    QImage image(width, height, withAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    // The fixed seed gives repeated calls the same colours, with or without alpha, as alpha draws
    // no random number. UsedTransparencyNeverBecomesJpeg needs this when it compares the encoded
    // sizes of two separately built pictures.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> noise(-12, 12);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Noise can leave the range at the edges: at x = 0 the gradient is 0, and a noise of
            // -12 would wrap round to 244 without the clamp.
            const int r = std::clamp(x * 255 / width + noise(random), 0, 255);
            const int g = std::clamp(y * 255 / height + noise(random), 0, 255);
            const int b = std::clamp(128 + noise(random), 0, 255);
            const int a = withAlpha ? (x < width / 2 ? 60 : 255) : 255;
            image.setPixel(x, y, qRgba(r, g, b, a));
        }
    }
    return image;
}

// A GIF with a four-colour palette. Qt reads GIF but cannot write it, so the bytes are built here:
// a clear code before every second pixel keeps the LZW codes at three bits, with no compression.
QByteArray gifBytes(
    int width, int height, const std::function<int(int, int)>& indexAt, std::optional<int> transparentIndex)
{
    QByteArray gif("GIF89a");
    const auto put16 = [&gif](int value) {
        gif.append(char(value & 0xff));
        gif.append(char(value >> 8));
    };
    put16(width);
    put16(height);
    gif.append(char(0x91)); // global palette of 4 entries
    gif.append(char(0));
    gif.append(char(0));
    for (const QRgb colour : { qRgb(255, 255, 255), qRgb(200, 30, 30), qRgb(30, 160, 60), qRgb(20, 40, 200) }) {
        gif.append(char(qRed(colour)));
        gif.append(char(qGreen(colour)));
        gif.append(char(qBlue(colour)));
    }
    if (transparentIndex)
        gif.append(QByteArray::fromHex("21f904010000") + char(*transparentIndex) + char(0));
    gif.append(char(0x2c));
    put16(0);
    put16(0);
    put16(width);
    put16(height);
    gif.append(char(0));
    gif.append(char(2)); // minimum code size

    QByteArray data;
    quint32 bits = 0;
    int bitCount = 0;
    // Packs three-bit codes low bits first and moves full bytes to data. Codes 4, 1, 2 give 4 + 8
    // + 128 = 140, so 0x8c goes out and one bit waits for the next code.
    const auto emitCode = [&](int code) {
        bits |= quint32(code) << bitCount;
        bitCount += 3;
        while (bitCount >= 8) {
            data.append(char(bits & 0xff));
            bits >>= 8;
            bitCount -= 8;
        }
    };
    int sinceClear = 2;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The counter starts at 2, so the stream opens with a clear code. After each clear the
            // decoder's first new entry is 6; restarting after two pixels keeps its table from
            // growing to where codes widen to four bits.
            if (sinceClear == 2) {
                emitCode(4);
                sinceClear = 0;
            }
            emitCode(indexAt(x, y));
            ++sinceClear;
        }
    }
    emitCode(5);
    if (bitCount > 0)
        data.append(char(bits & 0xff));
    // A block's length must fit in one byte, so 600 bytes would become blocks of 255, 255 and 90.
    // The zero length appended after the loop ends the chain.
    for (qsizetype offset = 0; offset < data.size(); offset += 255) {
        const QByteArray block = data.mid(offset, 255);
        gif.append(char(block.size()));
        gif.append(block);
    }
    gif.append(char(0));
    gif.append(char(0x3b));
    return gif;
}

QByteArray formatOf(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    return QImageReader(&buffer).format();
}

// The defaults show when the scaler leaves an out parameter alone: a default QSize is invalid and
// equals none of the sizes expected below.
struct Scaled {
    std::optional<QByteArray> bytes;
    bool didConvertToJpeg = false;
    QSize size;
};

Scaled scale(const QByteArray& data, qint64 maxWidth, LWBitmapImageFileType type)
{
    Scaled result;
    result.bytes = LWCardImageSupport::scaleImageData(data, maxWidth, type, &result.didConvertToJpeg, &result.size);
    return result;
}

// Both pictures are narrower than 425, so their dimensions stay and just the encoding is in
// question. The flat one must come back byte for byte, the noisy one as a shorter JPEG.
TEST(LWCardImageScaling, NarrowPngIsKeptUnlessJpegIsShorter)
{
    const QByteArray flat = encode(flatImage(300, 200), "png");
    const Scaled kept = scale(flat, 425, kLWBitmapImageFileTypePNG);
    ASSERT_TRUE(kept.bytes);
    EXPECT_EQ(*kept.bytes, flat);
    EXPECT_FALSE(kept.didConvertToJpeg);
    EXPECT_EQ(kept.size, QSize(300, 200));

    const QByteArray photo = encode(photoImage(300, 200), "png");
    const Scaled converted = scale(photo, 425, kLWBitmapImageFileTypePNG);
    ASSERT_TRUE(converted.bytes);
    EXPECT_TRUE(converted.didConvertToJpeg);
    EXPECT_EQ(formatOf(*converted.bytes), "jpeg");
    EXPECT_LT(converted.bytes->size(), photo.size());
    EXPECT_EQ(converted.size, QSize(300, 200));
}

TEST(LWCardImageScaling, NarrowJpegIsAlwaysKept)
{
    // Even a JPEG of low quality, which a re-encoding at quality 100 would not beat, or one it would.
    for (const int quality : { 20, 100 }) {
        const QByteArray jpeg = encode(photoImage(300, 200), "jpeg", quality);
        const Scaled result = scale(jpeg, 425, kLWBitmapImageFileTypeJPEG);
        ASSERT_TRUE(result.bytes);
        EXPECT_EQ(*result.bytes, jpeg);
        EXPECT_FALSE(result.didConvertToJpeg);
        EXPECT_EQ(result.size, QSize(300, 200));
    }
}

TEST(LWCardImageScaling, WideImagesComeBackScaledAndDecodableInEveryType)
{
    const QImage photo = photoImage(1000, 500);
    const QByteArray gif = gifBytes(
        1000, 500, [](int x, int y) { return (x / 50 + y / 50) % 4; }, std::nullopt);
    // Proves first that the hand-built GIF is readable, so that a mistake in gifBytes is not taken
    // for one in the scaler.
    ASSERT_FALSE(QImage::fromData(gif).isNull());
    const struct {
        const char* label;
        QByteArray data;
        LWBitmapImageFileType type;
    } rows[] = {
        { "png", encode(photo, "png"), kLWBitmapImageFileTypePNG },
        { "jpeg", encode(photo, "jpeg", 90), kLWBitmapImageFileTypeJPEG },
        { "bmp", encode(photo, "bmp"), kLWBitmapImageFileTypeBMP },
        { "tiff", encode(photo, "tiff"), kLWBitmapImageFileTypeTIFF },
        // Qt cannot write GIF: the failed encoding must lose, never yield empty bytes.
        { "gif", gif, kLWBitmapImageFileTypeGIF },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        const Scaled result = scale(row.data, 850, row.type);
        ASSERT_TRUE(result.bytes);
        ASSERT_FALSE(result.bytes->isEmpty());
        // The height follows the width: 500 * 850 / 1000 = 425. The reported size and the decoded
        // size are checked separately, as one could be right without the other.
        EXPECT_EQ(result.size, QSize(850, 425));
        const QImage decoded = QImage::fromData(*result.bytes);
        EXPECT_EQ(decoded.size(), QSize(850, 425));
        // A JPEG stays JPEG without counting as converted.
        EXPECT_EQ(formatOf(*result.bytes) == "jpeg", result.didConvertToJpeg || row.type == kLWBitmapImageFileTypeJPEG);
    }
}

TEST(LWCardImageScaling, UsedTransparencyNeverBecomesJpeg)
{
    // A photo whose JPEG would be much shorter than its PNG, but with a half-transparent half.
    const QByteArray png = encode(photoImage(1000, 500, true), "png");
    // Makes sure that length alone would favour JPEG, so that a PNG result below is due to the
    // transparency.
    ASSERT_LT(encode(photoImage(1000, 500, true), "jpeg", 100).size(), png.size());
    const Scaled narrow = scale(png, 1000, kLWBitmapImageFileTypePNG);
    ASSERT_TRUE(narrow.bytes);
    EXPECT_EQ(*narrow.bytes, png);
    EXPECT_FALSE(narrow.didConvertToJpeg);

    const Scaled wide = scale(png, 850, kLWBitmapImageFileTypePNG);
    ASSERT_TRUE(wide.bytes);
    EXPECT_FALSE(wide.didConvertToJpeg);
    const QImage decoded = QImage::fromData(*wide.bytes);
    EXPECT_EQ(formatOf(*wide.bytes), "png");
    EXPECT_EQ(decoded.size(), QSize(850, 425));
    // The half-transparent part ends at x = 425 after scaling, so x = 100 lies well inside it.
    EXPECT_LT(qAlpha(decoded.pixel(100, 200)), 255);

    // A GIF with a transparent colour, scaled: GIF cannot be written and JPEG would drop the
    // transparency, so it is stored as PNG.
    const QByteArray gif = gifBytes(
        40, 20, [](int x, int) { return x < 20 ? 0 : 2; }, 0);
    const Scaled fromGif = scale(gif, 30, kLWBitmapImageFileTypeGIF);
    ASSERT_TRUE(fromGif.bytes);
    EXPECT_FALSE(fromGif.didConvertToJpeg);
    EXPECT_EQ(formatOf(*fromGif.bytes), "png");
    const QImage gifDecoded = QImage::fromData(*fromGif.bytes);
    EXPECT_EQ(gifDecoded.size(), QSize(30, 15));
    // In the 30-pixel result the transparent half covers x below 15, so pixel (2, 7) is far from
    // the edge where smoothing could mix in the opaque colour.
    EXPECT_EQ(qAlpha(gifDecoded.pixel(2, 7)), 0);

    // An alpha channel that every pixel leaves opaque does not count.
    QImage opaque = photoImage(300, 200).convertToFormat(QImage::Format_ARGB32);
    // These are the same pixels as the photo in the first test, now with an alpha channel, so they
    // must convert as it did.
    const QByteArray opaquePng = encode(opaque, "png");
    const Scaled converted = scale(opaquePng, 425, kLWBitmapImageFileTypePNG);
    ASSERT_TRUE(converted.bytes);
    EXPECT_TRUE(converted.didConvertToJpeg);
}

TEST(LWCardImageScaling, UndecodableDataGivesNothingAndLeavesTheOutParametersAlone)
{
    const LWTestLogCapture log;
    for (const QByteArray& data : { QByteArray(), QByteArray("hello"), encode(flatImage(10, 10), "png").left(40) }) {
        bool converted = false;
        // No decoded image has a negative size, so a write to the out parameter would show.
        QSize size(-7, -7);
        EXPECT_FALSE(LWCardImageSupport::scaleImageData(data, 425, kLWBitmapImageFileTypePNG, &converted, &size));
        EXPECT_FALSE(converted);
        EXPECT_EQ(size, QSize(-7, -7));
    }
    // The five bytes are those of "hello". The other inputs have 0 and 40 bytes, so a message
    // about them would not match this text.
    EXPECT_EQ(log.linesContaining(QStringLiteral("Error loading image from data: 5 bytes.")).size(), 1);
}

} // namespace
