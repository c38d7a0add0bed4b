#pragma once
// The splash window shown while the program starts: a picture with the version
// and the legal notice below it, centred on the screen, without a frame. It
// stays on top, so it steps aside while a dialog of the start-up is shown.

#include <QLabel>
#include <QSet>
#include <QWidget>

namespace kv {

class Opening : public QWidget {
    Q_OBJECT
public:
    explicit Opening(const QString& versionText, QWidget* parent = nullptr);

    QLabel* Image1 = nullptr;
    QLabel* Label1 = nullptr;

    // The splash picture (drawn, not loaded from a file).
    static QPixmap picture();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QSet<QObject*> dialogsShown_;
};

} // namespace kv
