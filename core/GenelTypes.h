#pragma once

// The kinds the general component and the general routines share: the database dialect, data-set
// states, confirmations, rounding, filter operators and Windows versions. Kept apart from the
// component so that the widget-free routine library can take them without the widget-bound core.

namespace zb {

enum TDatabaseType { dbtFirebird, dbtSQLServer };
enum TDsKontrolStateA { dksEditInsert, dksEdit, dksInsert };
enum TMesajGosterONAYTipi { mtKayitSil, mtFormClose };
enum TSayiYuvarlaDrmA { sydOtomatik, sydAsagi, sydYukari };
enum TSQLFilterTypeA {
    sftEsitA,
    sftKucukA,
    sftBuyukA,
    sftEsitDegilA,
    sftKucukEsitA,
    sftBuyukEsitA,
    sftLike1A,
    sftNotLike1A,
    sftLike2A,
    sftNotLike2A,
    sftIsNullA,
    sftIsNotNullA
};
enum TWinVersion {
    wvUnknown,
    wvWin95,
    wvWin98,
    wvWin98SE,
    wvWinNT,
    wvWinME,
    wvWin2000,
    wvWinXP,
    wvWinVista,
    wvWin7
};

} // namespace zb
