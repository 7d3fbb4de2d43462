// Dialog and control identifiers of the debugger windows. The Qt widgets carry them in
// their "controlId" property, so that tests and the shell reach controls by number.
#pragma once

// Dialogs (the console's number is the shell's DebugConsoleDialogResource).
constexpr int ConsoleDialogId = 168;
constexpr int DisassemblyDialogId = 190;
constexpr int MemoryViewerDialogId = 191;
constexpr int RegisterSheetDialogId = 192;
constexpr int RegisterPageDialogId = 193;  // the eight pages: 193 to 200
constexpr int HeaderViewerDialogId = 201;
constexpr int TranslatorDialogId = 202;

// Debug console.
constexpr int ConsoleOutputList = 1021;
constexpr int ConsoleCommandEdit = 1022;
constexpr int ConsoleAcceptButton = 1023;
constexpr int ConsoleStartButton = 1024;
constexpr int ConsoleStopButton = 1025;
constexpr int ConsoleResetButton = 1026;
constexpr int ConsoleMemoryButton = 1027;
constexpr int ConsoleRegistersButton = 1028;
constexpr int ConsoleDisassemblyButton = 1029;
constexpr int ConsoleBreakpointButton = 1030;
constexpr int ConsoleBreakpointEdit = 1031;
constexpr int ConsolePcButton = 1032;
constexpr int ConsolePcEdit = 1033;
constexpr int ConsoleStepButton = 1034;
constexpr int ConsoleSkipButton = 1035;
constexpr int ConsoleClearButton = 1036;
constexpr int ConsoleDumpButton = 1037;
constexpr int ConsoleExitButton = 1038;
constexpr int ConsoleCloseButton = 1039;
constexpr int ConsoleHideTracesCheck = 1040;

// Disassembly window.
constexpr int DisassemblyList = 1101;
constexpr int DisassemblyAsAbcd = 1102;
constexpr int DisassemblyAsCdab = 1103;
constexpr int DisassemblyAsDcba = 1104;
constexpr int DisassemblyRefreshButton = 1105;
constexpr int DisassemblyJumpButton = 1106;
constexpr int DisassemblyJumpEdit = 1107;
constexpr int DisassemblyLocationCombo = 1108;
constexpr int DisassemblyDumpButton = 1109;
constexpr int DisassemblyFullRange = 1110;
constexpr int DisassemblyFromTo = 1111;
constexpr int DisassemblyFromEdit = 1112;
constexpr int DisassemblyToEdit = 1113;
constexpr int DisassemblyFirst = 1114;
constexpr int DisassemblyLinesEdit = 1115;
constexpr int DisassemblyOkButton = 1116;

// Memory viewer.
constexpr int MemoryRowList = 1201;
constexpr int MemoryLittleEndian = 1202;
constexpr int MemoryBigEndian = 1203;
constexpr int MemoryCountEdit = 1204;
constexpr int MemoryAddressEdit = 1205;
constexpr int MemoryDisplayButton = 1206;
constexpr int MemoryLocationList = 1207;
constexpr int MemoryDumpButton = 1208;
constexpr int MemoryOkButton = 1209;

// Register pages: field i of a page is RegisterFieldBase + i; each page has the two
// buttons.
constexpr int RegisterRefreshButton = 1301;
constexpr int RegisterCloseButton = 1302;
constexpr int RegisterTabs = 1303;
constexpr int RegisterFieldBase = 1400;

// Header viewer: field i of HeaderViewerFields is HeaderFieldBase + i, check box i of
// PeripheralCheckBoxes is HeaderCheckBoxBase + i.
constexpr int HeaderFieldBase = 1500;
constexpr int HeaderCheckBoxBase = 1550;
constexpr int HeaderExitButton = 1590;
constexpr int HeaderSaveButton = 1591;

// Instruction translator.
constexpr int TranslatorCodeEdit = 1601;
constexpr int TranslatorMnemonicEdit = 1602;
constexpr int TranslatorTranslateButton = 1603;
constexpr int TranslatorCancelButton = 1604;
