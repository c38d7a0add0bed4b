#pragma once
// "View Captured Signaling Data": one captured-signaling file, a page of ten
// records for one channel at a time with their time of day, a mark and the
// time between the marked record and the selected one. The file stays open
// while the window is shown and is read record by record.

#include "livetests/SignalingCaptureFile.h"

#include <QDialog>
#include <functional>

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QScrollBar;

namespace kv {

class SpinButton;
class UiServices;

class OpenCaptSig : public QDialog {
    Q_OBJECT
public:
    OpenCaptSig(const QString& path, UiServices& ui, QWidget* owner);

    // Opens the file and shows the first page (once; runModal does it after
    // the window is shown).
    void opened();

    QLabel* lblSiteName = nullptr;
    QLabel* lblDS1 = nullptr;
    QComboBox* cbxChNum = nullptr;
    SpinButton* spinChNum = nullptr;
    QLabel* lblDate = nullptr;
    QLabel* lblNtwkABCD = nullptr;
    QLabel* lblSiteABCD = nullptr;
    QListWidget* lstRslt = nullptr;
    QScrollBar* VScroll1 = nullptr;
    QLabel* lblStatus = nullptr;
    QPushButton* butMark = nullptr;
    QPushButton* butClose = nullptr;

    qint64 topIndex() const { return top_; }
    qint64 scrollStep() const { return scroll_.step; }
    SignalingCaptureFile& file() { return file_; }

    void markClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int result) override;

private:
    void showRows();
    void rowSelected(int row);
    void scrolled(int value);
    void syncScroll();

    QString path_;
    UiServices& ui_;
    QWidget* owner_;
    SignalingCaptureFile file_;
    ViewerScroll scroll_;
    qint64 top_ = 0;
    qint64 marked_ = -1;
    bool opened_ = false;
    bool suppressScroll_ = false;
};

} // namespace kv
