#pragma once
// A single-selection list whose rows are text pieces separated by tabs. A tab
// moves the text to the next tab stop; there is a stop every TabStopChars
// average character widths of the list's font. Rows wider than the list are
// cut at its right edge; resting the pointer on one shows its whole text in
// a hint over the row.

#include <QList>
#include <QListWidget>
#include <QString>
#include <QStringList>

class QFontMetrics;
class QLabel;

namespace vantroo {

class TabbedListBox : public QListWidget {
    Q_OBJECT
public:
    static constexpr int TabStopChars = 17;
    // Gap between the list's left edge and the start of a row's text.
    static constexpr int TextIndent = 2;

    explicit TabbedListBox(QWidget* parent = nullptr);

    // Replaces every row. Raises no selection-change signal.
    void SetRows(const QStringList& rows);
    QStringList Rows() const;
    // -1 when no row is selected.
    int SelectedIndex() const;
    // -1 removes the selection. Raises no selection-change signal.
    void SetSelectedIndex(int index);

    int TabStopWidth() const;
    // Where each tab-separated piece of row starts, in pixels from the start
    // of the row's text.
    static QList<int> PiecePositions(const QString& row, const QFontMetrics& metrics, int tabStopWidth);
    // The hint of a row: its whole text with each tab shown as eight spaces,
    // or "" when the row fits the list (measured with the tab as an ordinary
    // character).
    QString ItemHintText(int row) const;
    // The hint window, visible while a hint is shown.
    const QLabel* ItemHint() const { return FHint; }

Q_SIGNALS:
    // The user changed the selection, with the mouse or the keyboard.
    void UserSelectionChanged();
    // A double click anywhere in the list.
    void DoubleClicked();

protected:
    bool viewportEvent(QEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void ShowItemHint(const QPoint& viewportPos);
    void HideItemHint();
    void SelectionChanged();

    QLabel* FHint;
    int FHintRow = -1;
    int FSelecting = 0;  // > 0 while the program itself changes the selection
};

}  // namespace vantroo
