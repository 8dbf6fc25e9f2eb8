// The yardstick for the start-up benchmark: a bare Qt 6 program that shows what the joke window
// shows at start (a 512 x 256 window painting an 8-bit picture and two lines of bold text) and a
// tray icon with a 25-entry menu. It is a benchmark, not part of the program, and lives under
// bench/startup/ only; that is why it may use Qt directly.
#include <QApplication>
#include <QFont>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QWidget>

namespace {

class PictureWindow final : public QWidget {
public:
    PictureWindow() : picture_(":/sfondo.bmp") {
        setWindowTitle("Start-up baseline");
        setFixedSize(512, 256);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.drawImage(rect(), picture_);
        QFont heading("Comic Neue");
        heading.setPixelSize(17);
        heading.setBold(true);
        painter.setFont(heading);
        painter.setPen(QColor(128, 0, 0));
        painter.drawText(QPoint(8, 80), "Barzellette sui carabinieri");
        QFont text("Liberation Sans");
        text.setPixelSize(13);
        text.setBold(true);
        painter.setFont(text);
        painter.setPen(Qt::black);
        painter.drawText(QPoint(8, 100), "Una battuta di prova, in grassetto, su una riga sola.");
    }

private:
    QImage picture_;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);

    QMenu menu;
    for (int entry = 1; entry <= 25; ++entry) {
        menu.addAction(QString("Voce %1").arg(entry));
    }
    QSystemTrayIcon tray(QIcon(QPixmap::fromImage(QImage(":/ttrayicon.bmp"))));
    tray.setContextMenu(&menu);
    tray.setToolTip("Start-up baseline");
    tray.show();

    PictureWindow window;
    window.show();
    return application.exec();
}
