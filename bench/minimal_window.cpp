// The reference for start-up and memory: the least a Qt Widgets program with one window and one
// button does. With --cjk its button says 确定 in the CJK serif face the tool uses, regular and
// bold, which tells how much of the tool's cost is that face alone.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const bool cjk = app.arguments().contains(QStringLiteral("--cjk"));
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *button = new QPushButton(cjk ? QStringLiteral("确定") : QStringLiteral("OK"));
    layout->addWidget(button);
    if (cjk) {
        QFont font(QStringLiteral("Noto Serif CJK SC"));
        font.setPointSizeF(14.25);
        window.setFont(font);
        auto *label = new QLabel(QStringLiteral("实时温度"));
        font.setBold(true);
        label->setFont(font);
        layout->addWidget(label);
    }
    window.show();
    return app.exec();
}
