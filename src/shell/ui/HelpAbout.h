#pragma once
// "About Kelvara II": the program's title, version and legal notice, and the
// connected unit's identity while the link is up (or the unit was refused).

#include "shell/AboutInfo.h"

#include <QDialog>
#include <array>

class QFrame;
class QLabel;
class QPushButton;

namespace kv {

class HelpAbout : public QDialog {
    Q_OBJECT
public:
    // versionText is the program's "Version x.y"; the caller fills the unit's
    // identity from what the link read.
    HelpAbout(const QString& versionText, const UnitIdentity& unit, QWidget* mainWindow);

    static void ShowModal(const QString& versionText, const UnitIdentity& unit, QWidget* mainWindow);

    QLabel* lbl_Winvrt3Title = nullptr;
    QLabel* lbl_Winvrt3Ver = nullptr;
    QLabel* lblLegalNotice = nullptr;
    QFrame* linSeparator = nullptr;
    QLabel* imgVRT3icon = nullptr;
    QPushButton* butOK = nullptr;
    std::array<QLabel*, 12> lblTestset{}; // indexes 1..11
    QLabel* imgWarn = nullptr;
    QLabel* lblWarn = nullptr;
};

} // namespace kv
