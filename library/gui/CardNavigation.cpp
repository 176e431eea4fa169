/*
 * Moves a record card to the first, last, previous or next record. When the card has a filter list
 * with a parent, the list's cursor is moved and the card is reopened with the key column of its
 * current row. Otherwise DsPriorNextStatement builds a search for the neighbouring key from the
 * current one, and the card is reopened with the key it finds. A card still being edited or
 * inserted stays where it is, and each dead end is shown as a message through the component.
 */
#include "CardNavigation.h"

#include "GenelCmpContext.h"
#include "SqlExecution.h"

#include <QWidget>

namespace zb {

namespace {

void show(TZbGenelCmp &Genel, const QString &text, QWidget *anchor) {
    Genel.MesajBilgi(Genel._(text), Genel.MesajTipi(), anchor);
}

// Reopens the card with the filter row's key, read as a 64-bit integer, as its first parameter.
void openCard(TDataSet &filter, TZbAdQuery &card, const QString &keyColumn) {
    DataSetAcInt(card, {QVariant::fromValue<qint64>(filter.fieldByName(keyColumn)->asLargeInt())});
}

} // namespace

void DsPriorNext(TZbGenelCmp &Genel, TDataSet *FilterDs, TZbAdQuery &DS, QObject *Sender, QObject *DsFirst,
                 QObject *DsLast, QObject *DsPrior, QObject *DsNext, QWidget *BtnPrior, QWidget *BtnNext,
                 const QString &Table, const QString &BlKodu, const QString &EkSart) {
    // Moving would leave an unsaved edit or insert, so the user is asked to finish the record
    // first; the message is anchored on the buttons' parent.
    if (Genel.DsKontrol(&DS, dksEditInsert)) {
        show(Genel, kKaydiTamamlayiniz, BtnPrior ? BtnPrior->parentWidget() : nullptr);
        return;
    }
    // Only a list that has an owner is followed; without one, the database search below is used.
    if (FilterDs && FilterDs->parent()) {
        if (Sender == DsPrior) {
            // The list's cursor is on its first record: there is nothing before it.
            if (FilterDs->bof() || FilterDs->recNo() <= 1) {
                show(Genel, kIlkKayittasiniz, BtnPrior);
                return;
            }
            FilterDs->prior();
        } else if (Sender == DsNext) {
            // Checks eof and the record number, so a cursor on the last row reports the end
            // instead of stepping past it.
            if (FilterDs->eof() || FilterDs->recNo() >= FilterDs->recordCount()) {
                show(Genel, kSonKayittasiniz, BtnNext);
                return;
            }
            FilterDs->next();
        } else if (Sender == DsFirst) {
            FilterDs->first();
        } else if (Sender == DsLast) {
            FilterDs->last();
        } else {
            // A sender that matches none of the four buttons does nothing.
            return;
        }
        if (!FilterDs->isEmpty())
            openCard(*FilterDs, DS, BlKodu);
        return;
    }

    TZbConnection *connection = DS.Connection();
    if (!connection) {
        show(Genel, QStringLiteral("Kayıt kartının veritabanı bağlantısı yok."), BtnPrior);
        return;
    }
    // A closed or empty card searches from key 0.
    const qint64 current = DS.active() && !DS.isEmpty() ? DS.fieldByName(BlKodu)->asLargeInt() : 0;
    const QString sql =
        DsPriorNextStatement(Sender, DsFirst, DsLast, DsPrior, Table, BlKodu, EkSart, current);
    QString error;
    const QVariant value = SQLCalistir1(GenelCmpContext(Genel), *connection, sql, 0, &error);
    if (!error.isEmpty()) {
        // A failed search is not "no further record": the user sees what went wrong.
        Genel.MesajBilgi(error, Genel.MesajTipi(), Sender == DsPrior ? BtnPrior : BtnNext);
        return;
    }
    const qint64 key = value.toLongLong();
    // A key of 0 or less, including a null result (which converts to 0), means there is no record
    // in that direction.
    if (key > 0)
        DataSetAcInt(DS, {QVariant::fromValue<qint64>(key)});
    else if (Sender == DsPrior)
        show(Genel, kIlkKayittasiniz, BtnPrior);
    else
        show(Genel, kSonKayittasiniz, BtnNext);
}

} // namespace zb
