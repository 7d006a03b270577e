#pragma once
// Drives a real main window offscreen: dialogs and message boxes answer through their
// seams, workbooks are written to a temporary folder.

#include "Main.h"
#include "MsgBox.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <vector>

class QLineEdit;
class QPlainTextEdit;
class QTemporaryDir;
class QPushButton;
class QStackedWidget;
class QTreeWidget;

namespace vellorin {

class InfoBar;
class ProgWheel;

// Two worksheets, "First" (with non-ASCII text) and "Second", and a styles block.
extern const QByteArray TwoSheetWorkbook;

class MainHarness {
public:
    MainHarness();
    ~MainHarness();

    Main& Window() { return *mWindow; }
    QStackedWidget* PP1() const;
    QLineEdit* fldFileName() const;
    QPushButton* Button(const char* name) const;
    QTreeWidget* lbWorksheets() const;
    vellorin::ProgWheel* ProgWheel() const;
    QPlainTextEdit* txtSource() const;
    InfoBar* IBar() const;

    QString WriteFile(const QString& name, const QByteArray& bytes) const;
    QString Path(const QString& name) const;

    // Presses the file button and answers the open dialog with `path` (empty: cancel),
    // then waits for the workbook to be read.
    void ChooseFile(const QString& path);
    void ClickRow(int row);
    void DoubleClickRow(int row);
    void Press(const char* buttonName);
    // Waits until the reading, converting or loading under way has ended.
    void WaitIdle();
    // Loads the two-sheet workbook, clicks `row` and converts it.
    void ShowCode(int row);

    std::vector<MsgBox::Message> Messages() { return MsgBox::TakeRecorded(); }

    // The rows of the list, the selected row (-1 for none) and the process button.
    QStringList Rows() const;
    int SelectedRow() const;

    // What the engine itself produces for worksheet `index` of a workbook file.
    static QByteArray EngineCode(const QByteArray& fileBytes, std::size_t index);

private:
    QTemporaryDir mFolder;
    std::unique_ptr<Main> mWindow;
};

} // namespace vellorin
