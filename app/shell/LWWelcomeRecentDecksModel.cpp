/*
 * Supplies the rows of the recent decks list and draws them. setRecentDecks replaces the whole
 * content and prepares one icon slot per row; data() then answers the view and the delegate from
 * these two parallel lists. The delegate's paint() lets the style draw the row's background, then
 * asks the model through its roles for picture, title and subtitle and lays them out itself.
 * flags() decides which rows are enabled, and paint() dims a row whose option lacks that state.
 */
#include "LWWelcomeRecentDecksModel.h"

#include "LWDeckThumbnailProvider.h"

#include <QApplication>
#include <QPainter>

namespace {

constexpr int kRowPadding = 8;
constexpr int kIconTextSpacing = 12;

} // namespace

LWWelcomeRecentDecksModel::LWWelcomeRecentDecksModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

// Both lists must change inside the same model reset, because data() looks up a row's icon by the
// row's position in m_recentDecks. An item with its own picture gets an empty QIcon to hold its
// place: with pictures on rows 0 and 2, row 1's file icon still sits at index 1. Icons are fetched
// here once, so painting does not ask for them again.
void LWWelcomeRecentDecksModel::setRecentDecks(QList<_LWRecentItem> items)
{
    beginResetModel();
    m_recentDecks = std::move(items);
    m_fallbackIcons.clear();
    for (const _LWRecentItem& item : std::as_const(m_recentDecks))
        m_fallbackIcons.append(
            item.icon ? QIcon() : LWDeckThumbnailProvider::fileTypeIconForFileAtPath(item.fileURL.toLocalFile()));
    endResetModel();
}

int LWWelcomeRecentDecksModel::rowCount(const QModelIndex& parent) const
{
    // A flat list must report no children under a valid parent; the row count belongs to the
    // invisible root alone.
    return parent.isValid() ? 0 : int(m_recentDecks.size());
}

QVariant LWWelcomeRecentDecksModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_recentDecks.size())
        return {};
    const _LWRecentItem& item = m_recentDecks.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return item.title;
    case SubTitleRole:
        return item.subTitle;
    case Qt::ToolTipRole:
        return item.fileURL.toLocalFile();
    case Qt::DecorationRole:
        if (item.icon)
            return *item.icon;
        return m_fallbackIcons.value(index.row());
    default:
        return {};
    }
}

Qt::ItemFlags LWWelcomeRecentDecksModel::flags(const QModelIndex& index) const
{
    if (!index.isValid() || index.row() >= m_recentDecks.size())
        return Qt::NoItemFlags;
    // Leaving out ItemIsEnabled is what greys the row and keeps it from being selected or
    // activated.
    if (!m_recentDecks.at(index.row()).fileExists)
        return Qt::ItemNeverHasChildren;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

// Draws background and selection through the style, then picture, title and subtitle by hand, so
// the row looks native while its layout stays fixed.
void LWWelcomeRecentDeckDelegate::paint(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // The style draws the row's background and selection; the contents are ours.
    opt.text.clear();
    // Text, icon and the decoration flag are all cleared in the copy, otherwise the style would
    // draw its own version beneath ours.
    opt.icon = QIcon();
    opt.features &= ~QStyleOptionViewItem::HasDecoration;
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

    const QSize iconSize = LWDeckThumbnailProvider::recentDeckIconSize();
    const QRect row = option.rect.adjusted(kRowPadding, 0, -kRowPadding, 0);
    const QRect iconRect(QPoint(row.left(), row.center().y() - iconSize.height() / 2), iconSize);
    const bool enabled = option.state & QStyle::State_Enabled;
    // Opacity, font and pen are changed below, and the view uses the same painter for the
    // following rows, so save() and restore() must stay paired.
    painter->save();
    if (!enabled)
        painter->setOpacity(0.4);
    const QVariant decoration = index.data(Qt::DecorationRole);
    if (decoration.typeId() == QMetaType::QImage) {
        const QImage image = decoration.value<QImage>();
        // The size is in logical pixels: a 200 by 120 image with a device pixel ratio of 2 is
        // drawn 100 by 60, centred in the icon area and not scaled to fill it.
        const QSizeF logical = image.deviceIndependentSize();
        const QRectF target(QPointF(iconRect.center()) - QPointF(logical.width() / 2, logical.height() / 2), logical);
        painter->drawImage(target, image);
    } else if (decoration.typeId() == QMetaType::QIcon) {
        const int side = iconSize.height();
        // File icons are square, so they take the icon area's height as their side and are centred
        // across its width.
        const QRect target(QPoint(iconRect.center().x() - side / 2, iconRect.top()), QSize(side, side));
        decoration.value<QIcon>().paint(painter, target, Qt::AlignCenter, enabled ? QIcon::Normal : QIcon::Disabled);
    }

    const QPalette::ColorGroup group = enabled ? QPalette::Normal : QPalette::Disabled;
    const bool selected = option.state & QStyle::State_Selected;
    const QColor textColor = option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text);
    // QRect::right() is the last pixel inside the rectangle. In a 400 pixel wide row at x 0, with
    // an icon 80 wide, the icon ends at 87, the text starts at 99 and gets 391 - 87 - 12 = 292
    // pixels.
    const QRect textRect(iconRect.right() + kIconTextSpacing, row.top(),
        row.right() - iconRect.right() - kIconTextSpacing, row.height());
    QFont titleFont = option.font;
    titleFont.setBold(true);
    const QFontMetrics titleMetrics(titleFont);
    const QFontMetrics subTitleMetrics(option.font);
    const int textHeight = titleMetrics.height() + subTitleMetrics.height();
    // Centres the two lines as one block: heights 18 and 15 make 33, so with the middle at 38 the
    // title starts at 38 - 16 = 22.
    const int top = textRect.center().y() - textHeight / 2;
    painter->setPen(textColor);
    painter->setFont(titleFont);
    // Eliding in the middle keeps the beginning and the end of a long title; the subtitle below is
    // cut on the left, which keeps its last part readable.
    painter->drawText(QRect(textRect.left(), top, textRect.width(), titleMetrics.height()),
        Qt::AlignLeft | Qt::AlignVCenter,
        titleMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideMiddle, textRect.width()));
    painter->setFont(option.font);
    QColor subTitleColor = textColor;
    // This multiplies with the painter's opacity, so the subtitle of a disabled row has 0.7 * 0.4
    // = 0.28 of the text colour's own alpha.
    subTitleColor.setAlphaF(subTitleColor.alphaF() * 0.7f);
    painter->setPen(subTitleColor);
    painter->drawText(QRect(textRect.left(), top + titleMetrics.height(), textRect.width(), subTitleMetrics.height()),
        Qt::AlignLeft | Qt::AlignVCenter,
        subTitleMetrics.elidedText(
            index.data(LWWelcomeRecentDecksModel::SubTitleRole).toString(), Qt::ElideLeft, textRect.width()));
    painter->restore();
}

// The height is the same for every row, which the view's uniform item sizes setting relies on.
QSize LWWelcomeRecentDeckDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    return QSize(option.rect.width(), LWDeckThumbnailProvider::recentDeckIconSize().height() + 2 * kRowPadding);
}
