#include "DataSetRoutines.h"
#include "LibraryDatabase.h"

#include <QComboBox>

using namespace zb;
using zbtest::LibraryDatabase;

namespace {

TDataSet *numbers(QObject *owner, int count) {
    auto *t = new TDataSet(owner);
    t->addField(QStringLiteral("KOD"), FieldType::Integer);
    t->addField(QStringLiteral("TARIH"), FieldType::TimeStamp);
    t->addField(QStringLiteral("ADI"), FieldType::String, 20);
    t->open();
    for (int i = 1; i <= count; ++i) {
        t->append();
        t->fieldByName("KOD")->setAsInteger(i);
        t->fieldByName("TARIH")->setAsDateTime(40000 + i);
        t->post();
    }
    return t;
}

} // namespace

TEST(DataSetRoutines, PostCancelAndTheEditCheck) {
    zbtest::ScriptedGenel genel;
    QObject owner;
    TDataSet *t = numbers(&owner, 2);
    DsPost(genel.cmp, *t); // browse: nothing
    t->edit();
    t->fieldByName("ADI")->setAsString(QStringLiteral("x"));
    genel.prompt->expect(QStringLiteral("Öncelikle kaydı tamamlayınız."));
    EXPECT_FALSE(DataSetDeleteEditKontrol(genel.cmp, *t, nullptr));
    DsPost(genel.cmp, *t);
    EXPECT_EQ(t->state(), TDataSet::State::Browse);
    EXPECT_EQ(t->fieldByName("ADI")->asString(), "x");
    t->append();
    EXPECT_TRUE(DataSetDeleteEditKontrol(genel.cmp, *t, nullptr)); // insert state passes, nothing shown
    DsCancel(genel.cmp, *t);
    EXPECT_EQ(t->recordCount(), 2);
    EXPECT_TRUE(genel.prompt->allAnswered());
}

TEST(DataSetRoutines, DetailDeleteRestoresTheQuestionOnEveryPath) {
    zbtest::ScriptedGenel genel;
    QObject owner;
    for (bool before : {true, false}) {
        genel.cmp.setSoruSor(before);
        TDataSet *t = numbers(&owner, 3);
        bool askedDuring = true;
        t->beforeDelete = [&](TDataSet &) { askedDuring = genel.cmp.SoruSor(); };
        DetayDsTemizle(genel.cmp, *t, true);
        EXPECT_TRUE(t->isEmpty());
        EXPECT_FALSE(askedDuring);
        EXPECT_EQ(genel.cmp.SoruSor(), before);
    }
    genel.cmp.setSoruSor(true);
    TDataSet *failing = numbers(&owner, 2);
    failing->beforeDelete = [](TDataSet &) { throw DataSetError(QStringLiteral("silinemez")); };
    EXPECT_THROW(DetayDsTemizle(genel.cmp, *failing, true), DataSetError);
    EXPECT_TRUE(genel.cmp.SoruSor());
}

TEST(DataSetRoutines, LoopBracketsOldValuesAndRecordCopies) {
    zbtest::ScriptedGenel genel;
    QObject owner;
    TDataSet *t = numbers(&owner, 3);
    int scrolls = 0;
    const TDataSet::Hook handler = [&scrolls](TDataSet &) { ++scrolls; };
    t->afterScroll = handler;
    DataSetFirstBasla(*t, true);
    DataSetFirstBasla(*t, true);
    while (!t->eof()) {
        t->next();
        if (t->recNo() == t->recordCount())
            break;
    }
    EXPECT_EQ(scrolls, 0);
    EXPECT_TRUE(t->controlsDisabled());
    DataSetFirstBitir(*t, handler, true);
    EXPECT_FALSE(t->controlsDisabled()); // enabled fully with one call
    EXPECT_EQ(scrolls, 1);

    t->first();
    t->edit();
    t->fieldByName("KOD")->setAsInteger(50);
    EXPECT_EQ(FieldOldValueInt(*t->fieldByName("KOD"), 7), 1);
    t->fieldByName("ADI")->setAsString(QStringLiteral("12"));
    t->post();
    t->edit();
    t->fieldByName("ADI")->setAsString(QStringLiteral("13"));
    EXPECT_EQ(FieldOldValueInt(*t->fieldByName("ADI"), 7), 12);
    t->cancel();
    t->append();
    t->fieldByName("KOD")->setAsInteger(9);
    EXPECT_EQ(FieldOldValueInt(*t->fieldByName("KOD"), 7), 0);  // old value NULL: 0
    EXPECT_EQ(FieldOldValueInt(*t->fieldByName("KOD"), -1), 9); // old value NULL: the current one
    t->cancel();

    TDataSet *dest = numbers(&owner, 1);
    dest->first();
    AssignDsRecord(*t, *dest, {}); // browse: nothing copied
    EXPECT_EQ(dest->fieldByName("KOD")->asInteger(), 1);
    t->setRecNo(2);
    dest->edit();
    t->edit();
    t->fieldByName("TARIH")->clear();
    AssignDsRecord(*t, *dest, {QStringLiteral("ADI")});
    EXPECT_EQ(dest->fieldByName("KOD")->asInteger(), 2);
    EXPECT_DOUBLE_EQ(dest->fieldByName("TARIH")->asDateTime(), 40001.0); // an empty date never overwrites
    t->cancel();
}

namespace {
class DataSetRoutinesDb : public LibraryDatabase {};
} // namespace

TEST_F(DataSetRoutinesDb, FieldConversionsAndLists) {
    exec(QStringLiteral("ALTER TABLE KAYIT ADD KOD VARCHAR(20), ADD ZAMAN TIMESTAMP"));
    exec(QStringLiteral("UPDATE KAYIT SET KOD='K' || ID, ZAMAN='2011-03-05 09:07:05'"));
    QObject form;
    auto *query = new TZbAdQuery(&form);
    query->setConnection(db.get());
    query->setSQL(QStringLiteral("SELECT ID, KOD, ZAMAN FROM KAYIT ORDER BY ID"));
    query->Open();
    query->fieldByName("KOD")->setDisplayLabel(QStringLiteral("Kod"));
    query->Close();

    FieldToUnicode(genel.cmp, &form, false); // not a Unicode database: nothing
    EXPECT_EQ(query->fieldByName("KOD")->dataType(), FieldType::String);
    FieldToUnicode(genel.cmp, &form, true);
    DataSetTimeStampToDate(*query, FieldType::Date);
    query->Open();
    const TField *kod = query->fieldByName("KOD");
    EXPECT_EQ(kod->dataType(), FieldType::WideString);
    EXPECT_EQ(kod->size(), 20);
    EXPECT_EQ(kod->index(), 1);
    EXPECT_EQ(kod->displayLabel(), "Kod");
    EXPECT_EQ(kod->origin(), "KAYIT.KOD");
    EXPECT_EQ(query->fieldByName("ZAMAN")->dataType(), FieldType::Date);
    EXPECT_EQ(query->fieldByName("ZAMAN")->asString(), "05.03.2011");
    EXPECT_EQ(kod->asString(), "K1");
    EXPECT_THROW(DataSetTimeStampToDate(*query, FieldType::DateTime), DataSetError); // open

    QStringList pick{QStringLiteral("eski")};
    PickListVeriAktar(*db, QStringLiteral("SELECT ADI FROM KAYIT WHERE ID>1 ORDER BY ID"), pick);
    EXPECT_EQ(pick, QStringList({QStringLiteral("Şube İzmir"), QStringLiteral("Çağrı Öğüt")}));
    PickListVeriAktar(*db, QStringLiteral("SELECT ADI FROM KAYIT WHERE ID>10"), pick);
    EXPECT_TRUE(pick.isEmpty());

    QComboBox a, b;
    a.addItem(QStringLiteral("eski"));
    ComboVeriAktarB(*db, QStringLiteral("SELECT ADI, KOD FROM KAYIT ORDER BY ID"), {&a, &b});
    ASSERT_EQ(a.count(), 3);
    ASSERT_EQ(b.count(), 3);
    EXPECT_EQ(a.itemText(0), "Muhasebe");
    EXPECT_EQ(b.itemData(2).toString(), "K3");
}
