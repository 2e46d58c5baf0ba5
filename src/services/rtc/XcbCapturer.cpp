/*
 * Lists X11 screens and windows as capture sources and takes their thumbnails over xcb.
 * listSources() opens a connection and returns the list without pictures, while takeThumbnails()
 * starts a worker thread that opens its own connection and grabs them one by one. Finished
 * pictures go back to the capturer's thread as queued calls that emit thumbnailChanged(). Those
 * calls target the capturer, so its destructor waits for the workers. The last function picks,
 * once per process, between this capturer and the portal one.
 */
#include "services/rtc/DesktopCapturer.h"

#include <QBuffer>
#include <QImage>
#include <QLoggingCategory>
#include <QPointer>
#include <QThread>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <vector>

Q_LOGGING_CATEGORY(lcXcbCapture, "app.services.rtc.xcb")

namespace rtc {
namespace {

struct XcbFree
{
    // xcb allocates replies with malloc and leaves it to the caller to free them.
    void operator()(void *p) const { std::free(p); }
};
template <typename T> using XcbReply = std::unique_ptr<T, XcbFree>;

struct Connection
{
    explicit Connection(const QString &display)
    {
        const QByteArray name = display.toLocal8Bit();
        c = xcb_connect(name.isEmpty() ? nullptr : name.constData(), nullptr);
        // xcb_connect() returns an object even when it fails, and that object still has to be
        // released. After this, c is either a working connection or null, which is what the
        // callers test.
        if (c && xcb_connection_has_error(c)) {
            xcb_disconnect(c);
            c = nullptr;
        }
    }
    ~Connection()
    {
        if (c)
            xcb_disconnect(c);
    }
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;
    xcb_connection_t *c = nullptr;
};

xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    // The 1 asks for an existing atom only, so a name nobody has registered gives XCB_ATOM_NONE,
    // which property() turns into an empty value.
    XcbReply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, uint16_t(strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

QByteArray property(xcb_connection_t *c, xcb_window_t window, xcb_atom_t prop, xcb_atom_t type)
{
    if (prop == XCB_ATOM_NONE)
        return {};
    // The length counts 4-byte units, so at most 16384 bytes are read, or 4096 window ids of a
    // client list. A property stored with another type than the one asked for comes back without a
    // value and gives an empty array.
    XcbReply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, prop, type, 0, 4096), nullptr));
    if (!reply || reply->type == XCB_ATOM_NONE)
        return {};
    const int length = xcb_get_property_value_length(reply.get());
    return QByteArray(static_cast<const char *>(xcb_get_property_value(reply.get())), length);
}

QString windowName(xcb_connection_t *c, xcb_window_t window, xcb_atom_t netName, xcb_atom_t utf8)
{
    // The UTF-8 name is preferred; the older WM_NAME is decoded as Latin-1, the encoding of the
    // STRING type. A name made only of spaces is trimmed to nothing, and listSources() then leaves
    // the window out.
    const QByteArray net = property(c, window, netName, utf8);
    if (!net.isEmpty())
        return QString::fromUtf8(net).trimmed();
    return QString::fromLatin1(property(c, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING)).trimmed();
}

// The windows a user would call windows: the window manager's client list, or without a manager the
// mapped top-level windows that carry a name.
std::vector<xcb_window_t> clientWindows(xcb_connection_t *c, xcb_window_t root)
{
    std::vector<xcb_window_t> found;
    const QByteArray list = property(c, root, atom(c, "_NET_CLIENT_LIST"), XCB_ATOM_WINDOW);
    if (!list.isEmpty()) {
        // The property is a packed array of 32-bit ids, so 12 bytes give three windows.
        const auto *ids = reinterpret_cast<const xcb_window_t *>(list.constData());
        found.assign(ids, ids + list.size() / int(sizeof(xcb_window_t)));
        return found;
    }
    XcbReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr));
    if (!tree)
        return found;
    const xcb_window_t *children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    for (int i = 0; i < count; ++i) {
        XcbReply<xcb_get_window_attributes_reply_t> attrs(
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), nullptr));
        // Unmapped windows are skipped, and so are override-redirect ones such as menus and
        // tooltips, which bypass a window manager. Names are checked later, in listSources().
        if (attrs && attrs->map_state == XCB_MAP_STATE_VIEWABLE && !attrs->override_redirect)
            found.push_back(children[i]);
    }
    return found;
}

xcb_screen_t *screenAt(xcb_connection_t *c, int index)
{
    // Screens can only be walked, not indexed. An index past the last one gives null, and the
    // worker then skips that source.
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; it.rem; ++i, xcb_screen_next(&it))
        if (i == index)
            return it.data;
    return nullptr;
}

// The visible part of a drawable, scaled to fit `box` and encoded as PNG; empty when it cannot be read.
QByteArray grabThumbnail(xcb_connection_t *c, xcb_screen_t *screen, xcb_drawable_t drawable, QSize box)
{
    XcbReply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, xcb_get_geometry(c, drawable), nullptr));
    if (!geometry)
        return {};
    int x = 0;
    int y = 0;
    // A window's own position is relative to its parent, so its corner is translated to root
    // coordinates; the root itself starts at 0,0.
    if (drawable != screen->root) {
        XcbReply<xcb_translate_coordinates_reply_t> at(
            xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, drawable, screen->root, 0, 0), nullptr));
        if (!at)
            return {};
        x = at->dst_x;
        y = at->dst_y;
    }
    // Only the part on the screen can be read; a window partly outside would answer BadMatch.
    const QRect visible = QRect(x, y, geometry->width, geometry->height)
                              .intersected(QRect(0, 0, screen->width_in_pixels, screen->height_in_pixels));
    // A window of 800x600 at x -100, y 50 on a 1920x1080 screen leaves 700x600 at 0,50. One that
    // is entirely off the screen leaves nothing to read.
    if (visible.width() < 1 || visible.height() < 1)
        return {};
    // Read from the root and not from the drawable, so the picture shows what is on the screen at
    // that place, including another window in front.
    XcbReply<xcb_get_image_reply_t> image(xcb_get_image_reply(c,
        xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, int16_t(visible.x()), int16_t(visible.y()),
            uint16_t(visible.width()), uint16_t(visible.height()), ~0u),
        nullptr));
    if (!image || (image->depth != 24 && image->depth != 32))
        return {};
    const int length = xcb_get_image_data_length(image.get());
    // The row length is derived from the data: 8294400 bytes for 1920x1080 give 7680, exactly 1920
    // * 4. Packed 3-byte pixels would give 5760 and are refused, because the image below takes 4
    // bytes for each pixel.
    const int stride = length / visible.height();
    if (stride < visible.width() * 4)
        return {};
    // Borrows the reply's memory without copying it, so the frame must not be used after the reply
    // is freed.
    const QImage frame(
        xcb_get_image_data(image.get()), visible.width(), visible.height(), stride, QImage::Format_RGB32);
    const QImage small = frame.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    small.save(&buffer, "PNG");
    return png;
}

class XcbCapturer : public DesktopCapturer
{
public:
    explicit XcbCapturer(QString display)
        : m_display(display.isEmpty() ? qEnvironmentVariable("DISPLAY") : std::move(display))
    { }
    ~XcbCapturer() override
    {
        // The workers post to this object, so it has to outlive them. Threads that were already
        // deleted have become null pointers and are skipped.
        for (const QPointer<QThread> &thread : m_threads)
            if (thread)
                thread->wait();
    }

    QCoro::Task<services::Result<QList<CaptureSource>>> listSources(CaptureKind kind, QSize thumbnail) override
    {
        using R = services::Result<QList<CaptureSource>>;
        Connection x(m_display);
        if (!x.c)
            co_return R::failure(services::Status::Internal, QStringLiteral("cannot open display ") + m_display);
        QList<CaptureSource> sources;
        if (kind == CaptureKind::Screen) {
            xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(x.c));
            for (int i = 0; it.rem; ++i, xcb_screen_next(&it))
                // Named by the views, in the user's language, from the index.
                sources.append({QStringLiteral("screen:%1").arg(i), QString(), CaptureKind::Screen, {}, i});
        } else {
            const xcb_atom_t netName = atom(x.c, "_NET_WM_NAME");
            const xcb_atom_t utf8 = atom(x.c, "UTF8_STRING");
            xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(x.c));
            for (int i = 0; it.rem; ++i, xcb_screen_next(&it)) {
                for (xcb_window_t window : clientWindows(x.c, it.data->root)) {
                    const QString name = windowName(x.c, window, netName, utf8);
                    if (!name.isEmpty())
                        sources.append({QStringLiteral("window:%1").arg(window), name, CaptureKind::Window, {}, i});
                }
            }
        }
        takeThumbnails(sources, thumbnail);
        co_return R::success(sources);
    }

    void refreshThumbnails(const QList<CaptureSource> &sources, QSize thumbnail) override
    {
        // A display slower than the refresh rate gets one grab at a time, not a growing queue of them.
        if (m_refresh)
            return;
        // Becomes null again when the finished thread object is deleted, which lets the next
        // refresh through. Grabs started by listSources() are not tracked here and do not hold a
        // refresh back.
        m_refresh = takeThumbnails(sources, thumbnail);
    }

private:
    // Pixels are read on a thread of their own with its own connection; each thumbnail is announced as it comes.
    QThread *takeThumbnails(QList<CaptureSource> sources, QSize box)
    {
        // No thread is started without sources or with an empty box; the null result leaves
        // refreshThumbnails() free to try again.
        if (sources.isEmpty() || box.isEmpty())
            return nullptr;
        // The list, the box and the display name are captured by value, so the worker reads no
        // members; this serves only as the target of the queued calls.
        QThread *thread = QThread::create([this, sources, box, display = m_display] {
            Connection x(display);
            if (!x.c)
                return;
            for (CaptureSource source : sources) {
                xcb_screen_t *screen = screenAt(x.c, source.index);
                if (!screen)
                    continue;
                // sizeof counts the closing zero, so one less skips the 7 characters of the
                // prefix: window:4194311 gives 4194311.
                const xcb_drawable_t drawable = source.kind == CaptureKind::Screen
                    ? screen->root
                    : xcb_drawable_t(source.id.mid(int(sizeof("window:")) - 1).toUInt());
                source.thumbnail = grabThumbnail(x.c, screen, drawable, box);
                // A source that cannot be read, such as a window closed since the listing, is not
                // announced, so an empty picture never replaces an earlier one.
                if (source.thumbnail.isEmpty())
                    continue;
                QMetaObject::invokeMethod(
                    this, [this, source] { emit thumbnailChanged(source); }, Qt::QueuedConnection);
            }
        });
        // Drops the entries of deleted threads, so the list does not grow with each refresh.
        m_threads.removeIf([](const QPointer<QThread> &t) { return !t; });
        m_threads.append(thread);
        // Connected before start(), because a thread that cannot open the display may end at once.
        QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
        thread->start();
        return thread;
    }

    QString m_display;
    QList<QPointer<QThread>> m_threads;
    QPointer<QThread> m_refresh;
};

} // namespace

bool x11WindowExists(const QString &display, quint64 window)
{
    // X ids are 32 bits wide. Without this check 0x100000005 would be cut down to 5 and the
    // question would be about another window.
    if (window == 0 || window > 0xffffffffu)
        return false;
    Connection connection(display);
    if (!connection.c)
        return false;
    xcb_generic_error_t *error = nullptr;
    XcbReply<xcb_get_window_attributes_reply_t> attrs(xcb_get_window_attributes_reply(
        connection.c, xcb_get_window_attributes(connection.c, xcb_window_t(window)), &error));
    // A window that does not exist yields an error and no reply, so attrs alone decides. The error
    // is the caller's to free, and freeing null does nothing.
    std::free(error);
    return attrs != nullptr;
}

std::unique_ptr<DesktopCapturer> createX11Capturer(const QString &display)
{
    return std::make_unique<XcbCapturer>(display);
}

DesktopCapturer &desktopCapturer()
{
    // Decided on the first call and kept, so later changes of the environment have no effect. A
    // Wayland session takes the portal even with DISPLAY set, as it often is there for X programs.
    static std::unique_ptr<DesktopCapturer> capturer
        = qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland") || qEnvironmentVariableIsEmpty("DISPLAY")
        ? createPortalCapturer()
        : createX11Capturer();
    return *capturer;
}

} // namespace rtc
