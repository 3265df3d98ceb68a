#include "ui/qt/TabbedListBox.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QToolTip>

#include "core/ShortcutText.h"

namespace vantroo {

namespace {

// Draws a row's pieces at their tab stops, clipped to the row.
class TabbedRowDelegate : public QStyledItemDelegate {
public:
    explicit TabbedRowDelegate(TabbedListBox* list) : QStyledItemDelegate(list), FList(list) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem background = option;
        initStyleOption(&background, index);
        const QString row = background.text;
        background.text.clear();
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);

        painter->save();
        painter->setClipRect(option.rect);
        painter->setFont(option.font);
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette::ColorGroup group =
            !(option.state & QStyle::State_Enabled) ? QPalette::Disabled
            : (option.state & QStyle::State_Active) ? QPalette::Active
                                                   : QPalette::Inactive;
        painter->setPen(option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
        const QFontMetrics metrics(option.font);
        const QStringList pieces = row.split(QLatin1Char('\t'));
        const QList<int> positions = TabbedListBox::PiecePositions(row, metrics, FList->TabStopWidth());
        const int left = option.rect.left() + TabbedListBox::TextIndent;
        for (int i = 0; i < pieces.size(); ++i) {
            const QRect pieceRect(left + positions[i], option.rect.top(),
                                  metrics.horizontalAdvance(pieces[i]) + 1, option.rect.height());
            painter->drawText(pieceRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, pieces[i]);
        }
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        // As wide as the list: a wider row is cut, never scrolled to.
        return QSize(1, QFontMetrics(option.font).height());
    }

private:
    TabbedListBox* FList;
};

}  // namespace

TabbedListBox::TabbedListBox(QWidget* parent) : QListWidget(parent), FHint(new QLabel(this))
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setUniformItemSizes(true);
    setTextElideMode(Qt::ElideNone);
    setSortingEnabled(false);
    setItemDelegate(new TabbedRowDelegate(this));
    viewport()->setMouseTracking(true);

    // The hint lies under the pointer; were it to take the pointer, the list
    // would see it leave and drop the hint at once. (Stays-on-top is given
    // here because Qt's xcb backend adds it to tool tips itself and then
    // recreates the native window without its empty input region.)
    FHint->setWindowFlags(Qt::ToolTip | Qt::WindowTransparentForInput | Qt::WindowStaysOnTopHint);
    FHint->setTextFormat(Qt::PlainText);
    FHint->setPalette(QToolTip::palette());
    FHint->setAutoFillBackground(true);
    FHint->setFrameStyle(QFrame::Box | QFrame::Plain);
    FHint->setMargin(1);
    FHint->hide();

    connect(this, &QListWidget::itemSelectionChanged, this, &TabbedListBox::SelectionChanged);
}

void TabbedListBox::SetRows(const QStringList& rows)
{
    HideItemHint();
    ++FSelecting;
    clear();
    for (const QString& row : rows) {
        auto* item = new QListWidgetItem(row, this);
        item->setData(Qt::AccessibleTextRole, QString::fromStdString(SpokenRowText(row.toStdString())));
    }
    --FSelecting;
}

QStringList TabbedListBox::Rows() const
{
    QStringList rows;
    for (int i = 0; i < count(); ++i)
        rows.append(item(i)->text());
    return rows;
}

int TabbedListBox::SelectedIndex() const
{
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.first().row();
}

void TabbedListBox::SetSelectedIndex(int index)
{
    ++FSelecting;
    if (index >= 0 && index < count()) {
        setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
    } else {
        clearSelection();
        setCurrentIndex(QModelIndex());
    }
    --FSelecting;
}

void TabbedListBox::SelectionChanged()
{
    if (FSelecting == 0)
        Q_EMIT UserSelectionChanged();
}

int TabbedListBox::TabStopWidth() const
{
    return fontMetrics().averageCharWidth() * TabStopChars;
}

QList<int> TabbedListBox::PiecePositions(const QString& row, const QFontMetrics& metrics, int tabStopWidth)
{
    QList<int> positions;
    int x = 0;
    const QStringList pieces = row.split(QLatin1Char('\t'));
    for (int i = 0; i < pieces.size(); ++i) {
        if (i > 0 && tabStopWidth > 0)
            x = (x / tabStopWidth + 1) * tabStopWidth;
        positions.append(x);
        x += metrics.horizontalAdvance(pieces[i]);
    }
    return positions;
}

QString TabbedListBox::ItemHintText(int row) const
{
    if (row < 0 || row >= count())
        return {};
    QString text = item(row)->text();
    QString oneLine = text;
    oneLine.replace(QLatin1Char('\t'), QLatin1Char(' '));
    if (fontMetrics().horizontalAdvance(oneLine) <= viewport()->width() - 2)
        return {};
    return text.replace(QLatin1Char('\t'), QString(8, QLatin1Char(' ')));
}

void TabbedListBox::ShowItemHint(const QPoint& viewportPos)
{
    const QModelIndex index = indexAt(viewportPos);
    const QString text = index.isValid() ? ItemHintText(index.row()) : QString();
    if (text.isEmpty()) {
        HideItemHint();
        return;
    }
    if (FHint->isVisible() && FHintRow == index.row())
        return;
    FHintRow = index.row();
    FHint->setFont(font());
    FHint->setText(text);
    FHint->adjustSize();
    // Over the row: one pixel left of it, centred on it and raised by two.
    const QRect rowRect = visualRect(index);
    const QPoint rowLeft = viewport()->mapToGlobal(QPoint(rowRect.left(), rowRect.center().y()));
    FHint->move(rowLeft.x() - 1, rowLeft.y() - FHint->height() / 2 - 2);
    FHint->show();
}

void TabbedListBox::HideItemHint()
{
    FHint->hide();
    FHintRow = -1;
}

bool TabbedListBox::viewportEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::ToolTip:
        // Qt sends this while the pointer rests, and only to an active window.
        ShowItemHint(static_cast<QHelpEvent*>(event)->pos());
        return true;
    case QEvent::MouseMove:
        if (FHint->isVisible())
            ShowItemHint(static_cast<QMouseEvent*>(event)->position().toPoint());
        break;
    case QEvent::Leave:
    case QEvent::MouseButtonPress:
    case QEvent::Wheel:
        HideItemHint();
        break;
    default:
        break;
    }
    return QListWidget::viewportEvent(event);
}

void TabbedListBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    QListWidget::mouseDoubleClickEvent(event);
    Q_EMIT DoubleClicked();
}

void TabbedListBox::hideEvent(QHideEvent* event)
{
    HideItemHint();
    QListWidget::hideEvent(event);
}

}  // namespace vantroo
