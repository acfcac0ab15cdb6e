#include <QApplication>
#include <QLabel>

// Start-up grows with the start window; until then the program opens a plain window.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QLabel label(QStringLiteral("Tavolex 2.1.3"));
    label.setMinimumSize(320, 120);
    label.setAlignment(Qt::AlignCenter);
    label.show();
    return app.exec();
}
