/*
 * Checks that DsPriorNext moves the fixture's card among KAYIT rows keyed by ID. It can walk the
 * table itself with an optional extra condition, or follow an open list data set passed as filter.
 * Each step presses one of four sender objects through press and reads the shown key. Messages a
 * press should raise are queued on genel.prompt with expect before that press, and allAnswered
 * confirms at the end that all of them appeared.
 */
#include "CardNavigation.h"
#include "NavigationCard.h"
#include "ScriptedGenelContext.h"

#include <QPushButton>

using namespace zb;
using zbtest::LibraryGuiDatabase;

namespace {

class RecordNavigation : public zbtest::NavigationCardT<LibraryGuiDatabase> {
protected:
    // The same four sender objects and two buttons go with every call, so DsPriorNext tells the
    // action apart only by comparing sender with them. ekSart carries an SQL fragment such as "AND
    // DURUM=1", and a non-null filter switches the routine to walking that data set.
    void press(QObject *sender, const QString &ekSart = {}, TDataSet *filter = nullptr) {
        DsPriorNext(genel.cmp, filter, *card, sender, &first, &last, &prior, &next, &btnPrior, &btnNext,
                    QStringLiteral("KAYIT"), QStringLiteral("ID"), ekSart);
    }
    // Plain objects whose addresses serve only as identities for the first, last, prior and next
    // actions.
    QObject first, last, prior, next;
    QWidget panel;
    QPushButton btnPrior{&panel}, btnNext{&panel};
};

} // namespace

TEST_F(RecordNavigation, TableModeWalksBothWaysWithACondition) {
    // Keys 1, 2, 3, 4, 5, 7; DURUM=1 on 1, 3, 4, 7.
    const QString onlyActive = QStringLiteral("AND DURUM=1");
    press(&first, onlyActive);
    EXPECT_EQ(shown(), 1);
    QList<int> forwards{shown()};
    for (int i = 0; i < 3; ++i) {
        press(&next, onlyActive);
        forwards << shown();
    }
    EXPECT_EQ(forwards, QList<int>({1, 3, 4, 7}));
    // The expectation must be queued before the press that raises it; next on key 7 shows the
    // message and stays put.
    genel.prompt->expect(kSonKayittasiniz);
    press(&next, onlyActive);
    EXPECT_EQ(shown(), 7); // unchanged
    QList<int> backwards;
    for (int i = 0; i < 3; ++i) {
        press(&prior, onlyActive);
        backwards << shown();
    }
    EXPECT_EQ(backwards, QList<int>({4, 3, 1}));
    genel.prompt->expect(kIlkKayittasiniz);
    press(&prior, onlyActive);
    EXPECT_EQ(shown(), 1);
    // Without the condition every key counts, so prior from 7 reaches 5, which DURUM=1 skipped.
    press(&last);
    EXPECT_EQ(shown(), 7);
    press(&prior);
    EXPECT_EQ(shown(), 5);
    EXPECT_TRUE(genel.prompt->allAnswered());

    // While the card is edited nothing moves.
    card->edit();
    genel.prompt->expect(kKaydiTamamlayiniz);
    press(&next);
    EXPECT_EQ(card->state(), TDataSet::State::Edit);
    card->cancel();

    // A search that fails says so instead of claiming the last record.
    genel.prompt->expect(QStringLiteral("YOK_KOLON"));
    press(&next, QStringLiteral("AND YOK_KOLON=1"));
    EXPECT_EQ(shown(), 5);
    EXPECT_TRUE(genel.prompt->allAnswered());
}

TEST_F(RecordNavigation, FilterListModeFollowsTheList) {
    QObject owner;
    auto *list = new TZbAdQuery(&owner);
    list->setConnection(db.get());
    // The descending order makes the list run 7, 4, 3, 1, so in this mode first means key 7 and
    // last means key 1.
    list->setSQL(QStringLiteral("SELECT ID FROM KAYIT WHERE DURUM=1 ORDER BY ID DESC"));
    list->Open();
    list->first();
    genel.prompt->expect(kIlkKayittasiniz);
    // The list already sits on its first row, so prior only raises the queued message; next then
    // moves to 4.
    press(&prior, {}, list);
    press(&next, {}, list);
    EXPECT_EQ(shown(), 4);
    press(&last, {}, list);
    EXPECT_EQ(shown(), 1);
    genel.prompt->expect(kSonKayittasiniz);
    press(&next, {}, list);
    press(&first, {}, list);
    EXPECT_EQ(shown(), 7);
    EXPECT_TRUE(genel.prompt->allAnswered());
}
