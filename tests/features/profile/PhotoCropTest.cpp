// The photo cropper's rules: the extension by the first bytes, the box and output sizes, covering and
// clamping, zoom bounds, and the rendered bytes of real image files (encoded on a worker).
#include "features/profile/PhotoCrop.h"
#include "features/profile/GifCrop.h"
#include "features/profile/PhotoCropHost.h"
#include "features/profile/PhotoCropModel.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QThreadPool>
#include <gtest/gtest.h>

#include "support/Wait.h"

#include <memory>

using profile::PhotoCropModel;

namespace {

QByteArray encode(const QImage &image, const char *format)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return out;
}

// Left half red, right half blue.
QByteArray halves(int w, int h, const char *format = "PNG")
{
    QImage image(w, h, QImage::Format_RGB32);
    QPainter p(&image);
    p.fillRect(0, 0, w / 2, h, Qt::red);
    p.fillRect(w / 2, 0, w - w / 2, h, Qt::blue);
    p.end();
    return encode(image, format);
}

// A one-pixel GIF with a single frame.
const QByteArray kTinyGif
    = QByteArray::fromHex("47494638396101000100800000000000ffffff21f90401000000002c00000000010001000002024401003b");

std::unique_ptr<PhotoCropModel> decoded(const QByteArray &bytes, bool avatar, double aspect)
{
    auto model = std::make_unique<PhotoCropModel>(bytes, avatar, aspect);
    QSignalSpy changed(model.get(), &PhotoCropModel::changed);
    EXPECT_TRUE(changed.wait(5000));
    return model;
}

// Saves and gives the bytes the card closes with (empty when it closed with nothing).
QByteArray saved(PhotoCropModel &model)
{
    QSignalSpy closed(&model, &PhotoCropModel::closedWith);
    model.save();
    EXPECT_TRUE(model.busy());
    // The render runs on a worker: nothing has come back while this loop has not run.
    EXPECT_EQ(closed.count(), 0);
    EXPECT_TRUE(closed.wait(10000));
    if (closed.isEmpty() || !closed.first().at(1).toBool())
        return {};
    return closed.first().at(0).toByteArray();
}

} // namespace

TEST(PhotoCrop, ImageExtensionByFirstBytes)
{
    const struct
    {
        QByteArray bytes;
        const char *ext;
    } cases[] = {
        {QByteArray("GIF8"), "gif"},
        {QByteArray("GIF"), "png"}, // three letters alone are not enough
        {QByteArray("\xFF\xD8\xFF", 3), "jpg"},
        {QByteArray("\xFF\xD8", 2), "png"},
        {QByteArray(), "png"},
        {halves(4, 4, "PNG"), "png"},
        {halves(4, 4, "JPG"), "jpg"},
        {kTinyGif, "gif"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(profile::imageExtFor(c.bytes), QLatin1String(c.ext)) << c.bytes.toHex().toStdString();
}

TEST(PhotoCrop, BoxAndOutputSizes)
{
    const struct
    {
        bool avatar;
        double aspect;
        double cropW, cropH;
        int outW, outH;
    } cases[] = {
        {true, 1.0, 280, 280, 512, 512},
        {false, 3.0, 280, 280 / 3.0, 1024, 341},
        {false, 0.5, 140, 280, 512, 1024},
        {false, 1.0, 280, 280, 1024, 1024},
    };
    for (const auto &c : cases) {
        PhotoCropModel model(QByteArray(), c.avatar, c.aspect);
        EXPECT_DOUBLE_EQ(model.cropW(), c.cropW);
        EXPECT_DOUBLE_EQ(model.cropH(), c.cropH);
        EXPECT_EQ(model.outW(), c.outW);
        EXPECT_EQ(model.outH(), c.outH);
        EXPECT_DOUBLE_EQ(model.coverScale(), 1.0); // size not known yet
    }
}

TEST(PhotoCrop, CoveringClampingAndZoomBounds)
{
    // 560 × 280 in a 280 box: covered at scale 1 by height, so it can move sideways only.
    auto model = decoded(halves(560, 280), true, 1.0);
    ASSERT_TRUE(model->ready());
    EXPECT_DOUBLE_EQ(model->coverScale(), 1.0);
    model->beginGesture(100, 100);
    model->updateGesture(1, 400, 160);
    EXPECT_EQ(model->offset(), QPointF(140, 0)); // x limit (560 − 280) / 2, y limit 0
    model->updateGesture(1, -400, 40);
    EXPECT_EQ(model->offset(), QPointF(-140, 0));

    // Zooming out by the wheel pulls the image back over the box.
    model->setScale(2.0, QPointF(-500, -100));
    EXPECT_EQ(model->offset(), QPointF(-420, -100)); // limits 420 and 140 at scale 2
    model->wheel(-120 * 100); // far down: stops at 1
    EXPECT_DOUBLE_EQ(model->scale(), 1.0);
    EXPECT_EQ(model->offset(), QPointF(-140, 0));
    model->wheel(120 * 100); // far up: stops at 4
    EXPECT_DOUBLE_EQ(model->scale(), 4.0);
    model->scroll(50); // 50 px down: 0.1 out
    EXPECT_DOUBLE_EQ(model->scale(), 3.9);
    // A pinch scales from where it started.
    model->beginGesture(0, 0);
    model->updateGesture(0.5, 0, 0);
    EXPECT_DOUBLE_EQ(model->scale(), 1.95);
    model->reset();
    EXPECT_DOUBLE_EQ(model->scale(), 1.0);
    EXPECT_EQ(model->offset(), QPointF());

    // An image smaller than the box is enlarged to cover it.
    auto small = decoded(halves(50, 100), true, 1.0);
    EXPECT_DOUBLE_EQ(small->coverScale(), 280.0 / 50);
    small->setScale(0.2);
    EXPECT_DOUBLE_EQ(small->scale(), 1.0);
}

TEST(PhotoCrop, AvatarIsASquareJpegOfTheChosenPart)
{
    auto model = decoded(halves(560, 280), true, 1.0);
    model->beginGesture(0, 0);
    model->updateGesture(1, 1000, 0); // image moved right: the box shows its left, red half
    const QByteArray bytes = saved(*model);
    ASSERT_FALSE(bytes.isEmpty());
    EXPECT_EQ(profile::imageExtFor(bytes), QStringLiteral("jpg"));
    const QImage out = QImage::fromData(bytes);
    EXPECT_EQ(out.size(), QSize(512, 512));
    EXPECT_FALSE(out.hasAlphaChannel());
    for (const QPoint p : {QPoint(5, 5), QPoint(256, 256), QPoint(506, 506)}) {
        const QColor c = out.pixelColor(p);
        EXPECT_GT(c.red(), 230) << p.x();
        EXPECT_LT(c.blue(), 25) << p.x();
    }
}

TEST(PhotoCrop, BannerIsARoundCorneredPng)
{
    auto model = decoded(halves(900, 300, "JPG"), false, 3.0);
    model->setScale(1.5);
    const QByteArray bytes = saved(*model);
    ASSERT_FALSE(bytes.isEmpty());
    EXPECT_EQ(profile::imageExtFor(bytes), QStringLiteral("png"));
    const QImage out = QImage::fromData(bytes);
    EXPECT_EQ(out.size(), QSize(1024, 341));
    for (const QPoint p : {QPoint(0, 0), QPoint(1023, 0), QPoint(0, 340), QPoint(1023, 340)})
        EXPECT_EQ(out.pixelColor(p).alpha(), 0) << p.x() << "," << p.y();
    EXPECT_EQ(out.pixelColor(512, 170).alpha(), 255);
    // Centred at 1.5 the seam between the halves stays in the middle.
    EXPECT_GT(out.pixelColor(400, 170).red(), 200);
    EXPECT_GT(out.pixelColor(620, 170).blue(), 200);
}

TEST(PhotoCrop, SingleFrameGifTakesTheStillPath)
{
    auto model = decoded(kTinyGif, true, 1.0);
    ASSERT_TRUE(model->ready());
    EXPECT_EQ(model->frameCount(), 1);
    const QByteArray bytes = saved(*model);
    EXPECT_EQ(profile::imageExtFor(bytes), QStringLiteral("jpg"));
}

TEST(PhotoCrop, UndecodableBytesFailAndDoneIsInert)
{
    auto model = decoded(QByteArray("not a picture at all"), true, 1.0);
    EXPECT_TRUE(model->failed());
    EXPECT_FALSE(model->ready());
    QSignalSpy closed(model.get(), &PhotoCropModel::closedWith);
    model->save();
    EXPECT_FALSE(model->busy());
    EXPECT_EQ(closed.count(), 0);
    model->cancel();
    ASSERT_EQ(closed.count(), 1);
    EXPECT_FALSE(closed.first().at(1).toBool());
    model->cancel(); // closes once
    EXPECT_EQ(closed.count(), 1);
}

TEST(PhotoCrop, ResultAfterCancelIsDropped)
{
    auto model = decoded(halves(400, 400), true, 1.0);
    QSignalSpy closed(model.get(), &PhotoCropModel::closedWith);
    model->save();
    model->cancel(); // while the worker renders
    ASSERT_EQ(closed.count(), 1);
    EXPECT_FALSE(closed.first().at(1).toBool());
    // Once the worker is done and its answer delivered, the card has not closed again.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(closed.count(), 1);
}

TEST(PhotoCrop, JpegEncoderChecksItsJob)
{
    profile::RgbaJob job;
    job.width = 2;
    job.height = 2;
    job.pixels = QByteArray(2 * 2 * 4, char(0x80));
    EXPECT_EQ(profile::imageExtFor(profile::encodeRgbaAsJpg(job)), QStringLiteral("jpg"));
    job.pixels.chop(1);
    EXPECT_TRUE(profile::encodeRgbaAsJpg(job).isEmpty());
    job.width = -1;
    EXPECT_TRUE(profile::encodeRgbaAsJpg(job).isEmpty());
}

namespace {

QByteArray fixture(const char *name)
{
    QFile file(QStringLiteral(TALVIK_TEST_DATA_DIR "/") + QLatin1String(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

// Every frame of a GIF, as Qt's own decoder composes them.
std::vector<QImage> framesOf(const QByteArray &gif)
{
    QBuffer buffer;
    buffer.setData(gif);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "gif");
    std::vector<QImage> frames;
    while (reader.canRead()) {
        QImage frame = reader.read();
        if (frame.isNull())
            break;
        frames.push_back(frame);
    }
    return frames;
}

bool near(QColor a, QColor b)
{
    return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40
        && std::abs(a.blue() - b.blue()) < 40;
}

} // namespace

// Three 300 × 200 frames (red, green, blue), each with a black band over x 0 to 99; the later frames are stored
// as partial updates.
TEST(PhotoCropGif, AnimatedGifKeepsItsFramesCroppedInSourcePixels)
{
    const QByteArray gif = fixture("three-frames.gif");
    auto model = decoded(gif, true, 1.0);
    ASSERT_TRUE(model->ready());
    EXPECT_EQ(model->frameCount(), 3);
    EXPECT_TRUE(model->animated());
    // Cover scale 1.4: the box sees the middle 200 × 200.
    EXPECT_EQ(model->sourceCropRect(), QRect(50, 0, 200, 200));
    model->beginGesture(0, 0);
    model->updateGesture(1, 500, 0); // as far right as it goes (70)
    EXPECT_EQ(model->sourceCropRect(), QRect(0, 0, 200, 200));
    model->setScale(4.0, QPointF());
    EXPECT_EQ(model->sourceCropRect(), QRect(125, 75, 50, 50));
    model->reset();

    const QByteArray bytes = saved(*model);
    ASSERT_FALSE(bytes.isEmpty());
    EXPECT_EQ(profile::imageExtFor(bytes), QStringLiteral("gif"));
    const std::vector<QImage> frames = framesOf(bytes);
    ASSERT_EQ(frames.size(), 3u);
    const QColor colours[] = {Qt::red, Qt::green, Qt::blue};
    for (size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i].size(), QSize(200, 200));
        EXPECT_TRUE(near(frames[i].pixelColor(10, 100), Qt::black)) << i; // the band's right part
        EXPECT_TRUE(near(frames[i].pixelColor(150, 100), colours[i])) << i;
    }
}

TEST(PhotoCropGif, LargeCropsAreScaledToTheLongestSide)
{
    const QByteArray gif = fixture("three-frames.gif");
    const QByteArray out = profile::cropGifFrames({gif, QRect(100, 0, 200, 150), 100});
    const std::vector<QImage> frames = framesOf(out);
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0].size(), QSize(100, 75));
    // A rectangle reaching past the picture is cut to it.
    EXPECT_EQ(framesOf(profile::cropGifFrames({gif, QRect(250, 150, 200, 200), 512}))[0].size(), QSize(50, 50));
}

TEST(PhotoCropGif, UndecodableGifGivesNothing)
{
    EXPECT_TRUE(profile::cropGifFrames({QByteArray("GIF89a and then nothing"), QRect(0, 0, 10, 10), 512}).isEmpty());
    EXPECT_TRUE(profile::cropGifFrames({fixture("three-frames.gif"), QRect(400, 400, 10, 10), 512}).isEmpty());
}

TEST(PhotoCrop, AnswersNothingWhenItsWindowGoes)
{
    auto engine = std::make_unique<QQmlEngine>();
    QCoro::Task<std::optional<QByteArray>> task = profile::showPhotoCrop(engine.get(), halves(100, 100), true, 1.0);
    ASSERT_TRUE(profile::PhotoCropHost::of(engine.get())->current());
    engine.reset();
    EXPECT_FALSE(wait(std::move(task)).has_value());
}
