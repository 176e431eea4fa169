#pragma once

// The routine library of the general component.
//
// TZbGenelCmp (core/gui/ZbGenel.h) publishes these routines under these names, but the core cannot
// depend on the library, so they live here as free functions in namespace zb. A routine that reads the
// component's state (the database dialect of DatabaseType, the translation function _, the message
// routines) takes it as its first argument: the routines without widgets (library/) take a
// RoutineContext, which the program makes of its component with GenelCmpContext; the routines that
// need widgets or the component's own checks (library/gui) take the component itself. The others
// need nothing from it. A form that holds the program's component calls, for example:
//
//     zb::GenelCmpContext genel(*GenelCmp);
//     zb::SQLTarihCevirQ(genel, tarih);
//     zb::SayiYuvarla(tutar, 2, zb::sydOtomatik);
//     zb::AnalizGunBul(genel, zb::AnalizAy, tarih, yilSira);
//     zb::DsPost(*GenelCmp, ds);
//
// Conversion errors are thrown as zb::ConversionError, file errors as zb::FileError.

#include "BlobFileWindows.h"
#include "BlobFiles.h"
#include "CardNavigation.h"
#include "DataSetFormRoutines.h"
#include "DataSetRoutines.h"
#include "DateRoutines.h"
#include "DbErrorMessages.h"
#include "FirebirdServer.h"
#include "GenelCmpContext.h"
#include "HelpFiles.h"
#include "LibraryCommon.h"
#include "NumberEdits.h"
#include "NumberRoutines.h"
#include "RecordNavigation.h"
#include "ServerClock.h"
#include "ShellFiles.h"
#include "SqlBuilders.h"
#include "SqlExecution.h"
#include "SqlValues.h"
#include "SystemInfo.h"
#include "TextCrypt.h"
#include "TextRoutines.h"
#include "Transactions.h"
