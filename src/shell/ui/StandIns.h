#pragma once
// Stand-in windows for menu entries whose windows are not part of this version
// of the program yet.

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>

namespace kv {

struct PortSettings;

// The caption a window is known by, for its stand-in.
QString WindowCaption(const QString& windowName);

// A modal note: "<caption>" is not available in this version.
class StandInWindow : public QDialog {
    Q_OBJECT
public:
    explicit StandInWindow(const QString& windowName, QWidget* parent = nullptr);
    QString windowName() const { return name_; }
    QLabel* lblMessage = nullptr;

private:
    QString name_;
};

// A fixed panel of the main window drawn as its caption bar only.
class PanelStandIn : public QWidget {
    Q_OBJECT
public:
    PanelStandIn(const QString& name, const QString& caption, int widthTwips, int heightTwips,
                 QWidget* parent = nullptr);
};

} // namespace kv
