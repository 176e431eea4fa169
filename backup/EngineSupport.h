#pragma once

// Everything the engines share, for the places that use several of these headers at once. New
// code includes the header it needs.

#include "EngineTexts.h"         // status texts, log lines, the wording of failures
#include "EngineThread.h"        // the worker thread and the program's end
#include "FileIO.h"              // file descriptors, whole writes, folder paths
#include "RunFolder.h"           // the run folder and the folders a server writes into
#include "ServerBackupSupport.h" // the server backups' run folder, second copy and result
#include "Translator.h"
