#include "platform/backend/qt/qt_convert.h"

#include <QFontDatabase>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <array>
#include <cstdio>

#include "platform/sysutils.h"

namespace qtbackend {

namespace {

struct FontSubstitute {
    const char* requested;
    QString installed;
};

// Whether a family is installed by name, from the list Qt holds once it has read the fonts.
// Only a name not listed as such goes to hasFamily(), which asks fontconfig whether it is
// another family's alias: a whole substitution pass, as much as matching a face.
bool IsInstalled(const QString& family) {
    static const QStringList families = QFontDatabase::families();
    for (const QString& listed : families) {
        // A family that several foundries make is listed as "Family [Foundry]".
        if (listed.compare(family, Qt::CaseInsensitive) == 0 ||
            listed.startsWith(family + QLatin1String(" ["), Qt::CaseInsensitive)) {
            return true;
        }
    }
    return QFontDatabase::hasFamily(family);
}

// The face the layouts were measured in; when it is missing, Qt substitutes another, whose
// metrics may not fit the layouts, and the user is told.
QString Installed(const char* family, const char* requested) {
    const QString name = QLatin1String(family);
    if (!IsInstalled(name)) {
        std::fprintf(stderr,
                     "tralalino: the font %s, which stands for %s, is not installed; texts may "
                     "not fit their places\n",
                     family, requested);
    }
    return name;
}

// One family per font, chosen once: given a list, Qt would ask fontconfig for the fallbacks of
// every font it loads.
QString FamilyFor(const std::string& requested) {
    static const std::array<FontSubstitute, 2> substitutes = {{
        {"Comic Sans MS", Installed("Comic Neue", "Comic Sans MS")},
        {"MS Sans Serif", Installed("Liberation Sans", "MS Sans Serif")},
    }};
    const QString name = ToQString(requested);
    for (const auto& substitute : substitutes) {
        if (name.compare(QLatin1String(substitute.requested), Qt::CaseInsensitive) == 0) {
            return substitute.installed;
        }
    }
    return name;
}

}  // namespace

QString ToQString(std::string_view ansi) {
    return QString::fromStdString(AnsiToUtf8(ansi));
}

QColor ToQColor(backend::Rgb colour) {
    return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

QRect ToQRect(const backend::Rect& rect) {
    return QRect(rect.left, rect.top, rect.width, rect.height);
}

QImage ToQImage(const backend::Image& image) {
    return QImage(reinterpret_cast<const uchar*>(image.argb.data()), image.width, image.height,
                  image.width * 4, image.opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32);
}

namespace {

class UncachedIconEngine final : public QIconEngine {
public:
    explicit UncachedIconEngine(QPixmap pixmap) : pixmap_(std::move(pixmap)) {}

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        QSize actual = pixmap_.size();
        if (actual.width() > size.width() || actual.height() > size.height()) {
            actual.scale(size, Qt::KeepAspectRatio);
        }
        return actual;
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        const QSize actual = actualSize(size, mode, state);
        return actual == pixmap_.size()
                   ? pixmap_
                   : pixmap_.scaled(actual, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
    }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override { return {pixmap_.size()}; }
    QIconEngine* clone() const override { return new UncachedIconEngine(pixmap_); }

private:
    QPixmap pixmap_;
};

}  // namespace

QIcon ToQIcon(const backend::Image& image) {
    return QIcon(new UncachedIconEngine(QPixmap::fromImage(ToQImage(image).copy())));
}

QFont ToQFont(const backend::FontSpec& spec) {
    QFont font;
    font.setFamily(FamilyFor(spec.name));
    font.setPixelSize(spec.pixelSize);
    font.setBold(spec.bold);
    font.setItalic(spec.italic);
    font.setUnderline(spec.underline);
    font.setStrikeOut(spec.strikeOut);
    return font;
}

}  // namespace qtbackend
