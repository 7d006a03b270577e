#pragma once
// The small line-number field that Ctrl+G opens over the code: Enter goes to the line,
// Escape closes it; either way the focus goes back to the code.

#include <QLineEdit>

class QLabel;

namespace vellorin {

class CodeView;

class GoToLineBar : public QLineEdit {
    Q_OBJECT

public:
    explicit GoToLineBar(CodeView* view);

    // Shows the field at the top right of the code, holding the cursor's line, selected,
    // with a label that names the lines there are: "Line (1-93)".
    void Open();
    void Close();
    QLabel* Label() const { return mLabel; }

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void Jump();
    void Place();

    CodeView* mView;
    QLabel* mLabel;
};

} // namespace vellorin
