#pragma once
// "Kelvara II Support": where to get help with the product.

#include <QDialog>

class QLabel;
class QPushButton;

namespace kv {

class Support : public QDialog {
    Q_OBJECT
public:
    explicit Support(QWidget* mainWindow);

    static void ShowModal(QWidget* mainWindow);

    QLabel* lblContact = nullptr;
    QPushButton* butClose = nullptr;
};

} // namespace kv
