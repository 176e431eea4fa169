/*
 * Drives a row of ten tool buttons that move through and change a data set, enabling each button
 * only when its action fits the data set's state. Also gives navigators and flat buttons a common
 * look. SetDataSource connects the data set's current and layout changes to updateButtons. Every
 * click goes through BtnClick, which runs the action and then updates the buttons again. Images,
 * hints and captions are set per button using TNavigateBtn's index. NavigatorResimAktar copies
 * them from a model navigator and installs NavigatorResize as OnResize.
 */
#include "DBNavigator.h"

#include "GridColors.h"
#include "ZbAdQuery.h"
#include "ZbButtons.h"
#include "ZbGenel.h"
#include "ZbStorage.h"
#include "ZbWinButton.h"

#include <QHBoxLayout>
#include <QResizeEvent>

namespace zb {

namespace {

// Both tables follow the order of TNavigateBtn, because the loop index serves as button,
// object-name and hint index alike.
const char *const kDefaultHints[TsDBNavigator::kButtonCount] = {
    "İlk Kayıt", "Önceki", "Sonraki", "Son Kayıt", "Ekle", "Sil", "Düzenle", "Kaydet", "Vazgeç", "Yenile"};
const char *const kObjectNames[TsDBNavigator::kButtonCount] = {"nbFirst",  "nbPrior",  "nbNext", "nbLast",
                                                               "nbInsert", "nbDelete", "nbEdit", "nbPost",
                                                               "nbCancel", "nbRefresh"};

} // namespace

TsDBNavigator::TsDBNavigator(QWidget *parent) : QWidget(parent) {
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int i = 0; i < kButtonCount; ++i) {
        auto *b = new TNavButton(TNavigateBtn(i), this);
        b->setObjectName(QString::fromLatin1(kObjectNames[i]));
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        const QString hint = QString::fromUtf8(kDefaultHints[i]);
        b->setToolTip(hint);
        b->Caption = hint;
        m_hints << hint;
        // Capturing i ties each button to its own action; the click runs through
        // RunComponentHandler, not through BtnClick directly.
        connect(b, &QToolButton::clicked, this,
                [this, i] { RunComponentHandler([this, i] { BtnClick(TNavigateBtn(i)); }); });
        layout->addWidget(b);
        m_buttons << b;
    }
    resize(240, 25);
    // Without a data set, every button starts disabled.
    updateButtons();
}

void TsDBNavigator::SetDataSource(TDataSet *dataSet) {
    // Old connections are dropped first so that a previous data set no longer updates this
    // navigator.
    for (const auto &c : m_connections)
        disconnect(c);
    m_connections.clear();
    m_dataSet = dataSet;
    if (dataSet) {
        m_connections << connect(dataSet, &TDataSet::currentChanged, this, &TsDBNavigator::updateButtons);
        m_connections << connect(dataSet, &TDataSet::layoutChanged, this, &TsDBNavigator::updateButtons);
    }
    updateButtons();
}

void TsDBNavigator::updateButtons() {
    // Browsing at record 1 of 5 enables Next and Last but not First and Prior; at record 5 of 5 it
    // is the reverse. While editing, only Insert, Post and Cancel are enabled.
    const bool active = m_dataSet && m_dataSet->active();
    const bool editing = active && m_dataSet->isEditing();
    const bool browse = active && !editing;
    const bool notFirst = browse && !m_dataSet->isEmpty() && m_dataSet->recNo() > 1;
    const bool notLast = browse && !m_dataSet->isEmpty() && m_dataSet->recNo() < m_dataSet->recordCount();
    m_buttons[nbFirst]->setEnabled(notFirst);
    m_buttons[nbPrior]->setEnabled(notFirst);
    m_buttons[nbNext]->setEnabled(notLast);
    m_buttons[nbLast]->setEnabled(notLast);
    m_buttons[nbInsert]->setEnabled(active);
    m_buttons[nbDelete]->setEnabled(browse && !m_dataSet->isEmpty());
    m_buttons[nbEdit]->setEnabled(browse && !m_dataSet->isEmpty());
    m_buttons[nbPost]->setEnabled(editing);
    m_buttons[nbCancel]->setEnabled(editing);
    m_buttons[nbRefresh]->setEnabled(browse);
}

void TsDBNavigator::BtnClick(TNavigateBtn index) {
    // With a missing or inactive data set, every button does nothing.
    if (!m_dataSet || !m_dataSet->active())
        return;
    switch (index) {
    case nbFirst:
        m_dataSet->first();
        break;
    case nbPrior:
        m_dataSet->prior();
        break;
    case nbNext:
        m_dataSet->next();
        break;
    case nbLast:
        m_dataSet->last();
        break;
    case nbInsert:
        m_dataSet->insert();
        break;
    case nbDelete:
        m_dataSet->remove();
        break;
    case nbEdit:
        m_dataSet->edit();
        break;
    case nbPost:
        m_dataSet->post();
        break;
    case nbCancel:
        m_dataSet->cancel();
        break;
    case nbRefresh:
        m_dataSet->checkBrowseMode();
        // A query reads its rows again and keeps the position; records it holds that are not
        // written yet (cached updates) would be lost by a new read, so then it keeps its rows.
        if (auto *query = qobject_cast<TZbAdQuery *>(m_dataSet.data()); query && !query->updatesPending()) {
            // If the position was record 7 and the new read returns 5 rows, the position becomes
            // record 5; qBound keeps it within 1..recordCount.
            const int recNo = query->recNo();
            query->close();
            query->Open();
            if (!query->isEmpty())
                query->setRecNo(qBound(1, recNo, query->recordCount()));
        }
        break;
    }
    // The enabled states follow the new state here as well as through the data set's signals.
    updateButtons();
}

void TsDBNavigator::SetImages(ImageList *images) {
    m_images = images;
    updateImages();
}

void TsDBNavigator::SetFirstImageIndex(int index) {
    m_firstImageIndex = index;
    updateImages();
}

void TsDBNavigator::updateImages() {
    for (int i = 0; i < m_buttons.size(); ++i) {
        // Button i shows image FirstImageIndex+i. Without an image list, or for an index with no
        // image, the icon is cleared.
        const QPixmap image = m_images ? m_images->Image(m_firstImageIndex + i) : QPixmap();
        m_buttons[i]->setIcon(image.isNull() ? QIcon() : QIcon(image));
        if (m_images)
            m_buttons[i]->setIconSize(QSize(m_images->Width(), m_images->Height()));
    }
}

void TsDBNavigator::SetHints(const QStringList &hints) {
    m_hints = hints;
    for (int i = 0; i < m_buttons.size(); ++i)
        m_buttons[i]->setToolTip(hints.value(i));
}

void TsDBNavigator::SetShowCaptions(bool show) {
    for (TNavButton *b : m_buttons) {
        // Caption keeps the text, so hiding the captions and showing them again restores it.
        b->setText(show ? b->Caption : QString());
        b->setToolButtonStyle(show ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
    }
}

void TsDBNavigator::resizeEvent(QResizeEvent *e) {
    QWidget::resizeEvent(e);
    if (OnResize)
        OnResize(this);
}

void NavigatorResize(TsDBNavigator *Sender) {
    if (!Sender || Sender->Buttons().isEmpty())
        return;
    if (QLayout *layout = Sender->layout())
        layout->activate(); // the buttons take their share of the new width first
    // A first button 90 pixels wide shows the captions, and one 84 pixels wide hides them.
    Sender->SetShowCaptions(Sender->Buttons().first()->width() > 84);
}

void NavigatorResimAktar(TZbGenelCmp &Genel, TsDBNavigator *DestNav) {
    if (!DestNav)
        return;
    TsDBNavigator *model = nullptr;
    // A height of exactly 32 matches neither branch, so no model is found and nothing changes.
    if (DestNav->height() < 32)
        model = qobject_cast<TsDBNavigator *>(Genel.DBNavigator16());
    else if (DestNav->height() > 32)
        model = qobject_cast<TsDBNavigator *>(Genel.DBNavigator32());
    if (!model)
        return;
    DestNav->SetImages(model->Images());
    DestNav->SetFirstImageIndex(model->FirstImageIndex() - 1);
    DestNav->SetFirstImageIndex(model->FirstImageIndex());
    DestNav->SetHints(model->Hints());
    DestNav->SetCaption(model->Caption());
    DestNav->OnResize = [](TsDBNavigator *nav) { NavigatorResize(nav); };
    // A button already showing text takes the model's caption at once; otherwise the caption
    // appears when NavigatorResize turns captions on.
    for (int i = 0; i < DestNav->Buttons().size(); ++i) {
        TNavButton *b = DestNav->Buttons()[i];
        if (TNavButton *m = model->Button(i)) {
            b->Caption = m->Caption;
            if (!b->text().isEmpty())
                b->setText(m->Caption);
        }
        QFont f = b->font();
        f.setBold(false);
        b->setFont(f);
    }
    // Called once so that the captions match the current width without waiting for a resize.
    NavigatorResize(DestNav);
}

namespace {

TColor storedColor(TZbStorage &store, const QString &name, TColor defaultValue) {
    bool ok = false;
    // The setting is read as a decimal number. Text that is not a number, or a value outside
    // -2147483648..4294967295, gives the default.
    const qint64 v = store.GetValue(name).toString().trimmed().toLongLong(&ok);
    if (!ok || v < -2147483648LL || v > 4294967295LL)
        return defaultValue;
    // A negative value wraps through quint32, so -1 becomes 0xFFFFFFFF.
    return TColor(quint32(v));
}

} // namespace

void AssignZbWinButton(TZbWinButton *Btn, TZbStorage *FsAyar) {
    if (!Btn || !FsAyar)
        return;
    Btn->SetFontColor(colorFromWin(storedColor(*FsAyar, QStringLiteral("BUTON_FONTCOLOR"), 0)));
    Btn->SetOverCol(colorFromWin(storedColor(*FsAyar, QStringLiteral("BUTON_OVERCOLOR"), 128)));
    Btn->SetGradient(TZbWinButton::grTopToBottom);
    Btn->SetGradStartCl(colorFromWin(storedColor(*FsAyar, QStringLiteral("BUTON_STARTCOLOR"), 16777215)));
    // The end colour is used both as the gradient end and as the button's colour.
    const QColor end = colorFromWin(storedColor(*FsAyar, QStringLiteral("BUTON_ENDCOLOR"), 15507575));
    Btn->SetGradEndCl(end);
    Btn->SetColor(end);
}

} // namespace zb
