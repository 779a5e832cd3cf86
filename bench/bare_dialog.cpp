// The reference for cplhost's start-up: the least a Qt Widgets program does to show a dialog
// (application object, one dialog with a label and a button, shown and closed at once).
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QDialog dialog;
    dialog.setWindowTitle("Reference");
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel("A bare dialog"));
    layout->addWidget(new QPushButton("OK"));
    QTimer::singleShot(0, &dialog, [&dialog] {
        if (dialog.isVisible())
            dialog.close();
    });
    dialog.exec();
    return 0;
}
