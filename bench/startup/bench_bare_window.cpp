// The baseline of the start-up benchmark: a bare Qt Widgets window of the program's size with one Arabic label,
// right to left, that prints "talvo-startup first-paint" when the label is first painted. Nothing else.

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>

namespace {

class PaintWatch : public QObject
{
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            std::fprintf(stderr, "talvo-startup first-paint 0 ms\n");
            std::fflush(stderr);
            watched->removeEventFilter(this);
        }
        return false;
    }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    application.setLayoutDirection(Qt::RightToLeft);
    QWidget window;
    window.resize(1440, 900);
    auto* layout = new QVBoxLayout(&window);
    auto* label = new QLabel(QStringLiteral("تسجيل الدخول"), &window);
    layout->addWidget(label);
    PaintWatch watch;
    label->installEventFilter(&watch);
    window.show();
    return application.exec();
}
