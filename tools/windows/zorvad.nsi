; The Windows installer of ZORVAD, in Russian (English the second choice): the three programs, the
; readme and the manual pages as text, the program folder on the user's PATH (a component, on by
; default), Start-menu entries in the user's own ZORVAD folder (where zorvad.cfg and zorvad.log are
; written), and an uninstaller that leaves that folder. Installed for the user alone: no
; administrator is needed, and the settings stay the user's.
;
; makensis -INPUTCHARSET UTF8 -DVERSION=1.1 -DVERSION_QUAD=1.1.0.0 -DFILES=folder -DICON=zorvad.ico
;          -DOUTFILE=zorvad-1.1-setup.exe zorvad.nsi

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user

!ifndef VERSION
  !error "VERSION is not given"
!endif

!include "MUI2.nsh"
!include "FileFunc.nsh"
!include "LogicLib.nsh"
!include "StrFunc.nsh"
!include "WinMessages.nsh"
${StrStr}
${UnStrRep}

; The uninstaller is signed as it is written, when the setup is (-DSIGN_UNINSTALLER=command).
!ifdef SIGN_UNINSTALLER
  !uninstfinalize '${SIGN_UNINSTALLER} "%1"' = 0
!endif

Name "ZORVAD ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\ZORVAD"
InstallDirRegKey HKCU "Software\ZORVAD" "InstallDir"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\ZORVAD"
!define PUBLISHER "ZORVAD developers"

; Properties -> Details of the setup itself.
VIProductVersion "${VERSION_QUAD}"
VIFileVersion "${VERSION_QUAD}"
VIAddVersionKey /LANG=0 "ProductName" "ZORVAD"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileDescription" "Установка ZORVAD — программы проверки КУ ТРК"
VIAddVersionKey /LANG=0 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=0 "LegalCopyright" "© 2026 ${PUBLISHER}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_NODESC
!define MUI_UNCONFIRMPAGE_TEXT_TOP "$(KeptFolder)"

!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; The first language is the default one.
!insertmacro MUI_LANGUAGE "Russian"
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_RESERVEFILE_LANGDLL

LangString SectionPrograms ${LANG_RUSSIAN} "Программы ZORVAD"
LangString SectionPrograms ${LANG_ENGLISH} "ZORVAD programs"
LangString SectionPath ${LANG_RUSSIAN} "Папка программ в PATH (zorvad, zorvad-cli в любой консоли)"
LangString SectionPath ${LANG_ENGLISH} "The program folder on PATH (zorvad, zorvad-cli in any console)"
LangString ConsoleName ${LANG_RUSSIAN} "Консоль ZORVAD"
LangString ConsoleName ${LANG_ENGLISH} "ZORVAD console"
LangString ReadmeName ${LANG_RUSSIAN} "Прочтите"
LangString ReadmeName ${LANG_ENGLISH} "Read me"
LangString UninstallName ${LANG_RUSSIAN} "Удалить ZORVAD"
LangString UninstallName ${LANG_ENGLISH} "Uninstall ZORVAD"
LangString KeptFolder ${LANG_RUSSIAN} "ZORVAD будет удалена. Рабочая папка $DOCUMENTS\ZORVAD с настройками (zorvad.cfg) и протоколами остаётся."
LangString KeptFolder ${LANG_ENGLISH} "ZORVAD will be removed. The working folder $DOCUMENTS\ZORVAD with your settings (zorvad.cfg) and logs stays."
LangString KeptDone ${LANG_RUSSIAN} "Рабочая папка $DOCUMENTS\ZORVAD оставлена."
LangString KeptDone ${LANG_ENGLISH} "The working folder $DOCUMENTS\ZORVAD is kept."

Function .onInit
  !insertmacro MUI_LANGDLL_DISPLAY
FunctionEnd

Function un.onInit
  !insertmacro MUI_UNGETLANGUAGE
FunctionEnd

Section "$(SectionPrograms)" SectionPrograms
  SectionIn RO
  SetOutPath "$INSTDIR"
  File "${FILES}\zorvad.exe"
  File "${FILES}\zorvad-cli.exe"
  File "${FILES}\zorvad-sim.exe"
  File "${FILES}\README.txt"
  File "${FILES}\zorvad.txt"
  File "${FILES}\zorvad-cli.txt"
  File "${FILES}\zorvad-sim.txt"
  WriteUninstaller "$INSTDIR\Uninstall.exe"

  ; The working folder: the shortcuts start there. The program's window stays when it ends, so
  ; that its last line can be read; the console has the programs on its PATH.
  CreateDirectory "$DOCUMENTS\ZORVAD"
  CreateDirectory "$SMPROGRAMS\ZORVAD"
  SetOutPath "$DOCUMENTS\ZORVAD"
  CreateShortCut "$SMPROGRAMS\ZORVAD\ZORVAD.lnk" "$SYSDIR\cmd.exe" \
    '/c mode con: cols=80 lines=25 & "$INSTDIR\zorvad.exe" & echo. & pause' "$INSTDIR\zorvad.exe" 0
  CreateShortCut "$SMPROGRAMS\ZORVAD\$(ConsoleName).lnk" "$SYSDIR\cmd.exe" \
    '/k set "PATH=$INSTDIR;%PATH%" & title ZORVAD & zorvad-cli.exe --version' "$INSTDIR\zorvad-cli.exe" 0
  CreateShortCut "$SMPROGRAMS\ZORVAD\$(ReadmeName).lnk" "$INSTDIR\README.txt"
  CreateShortCut "$SMPROGRAMS\ZORVAD\$(UninstallName).lnk" "$INSTDIR\Uninstall.exe"

  WriteRegStr HKCU "Software\ZORVAD" "InstallDir" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "ZORVAD ${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\zorvad.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" "$0"
SectionEnd

; The user's own PATH (HKCU\Environment), the folder added once at its end.
Section "$(SectionPath)" SectionPath
  ReadRegStr $0 HKCU "Environment" "Path"
  ${StrStr} $1 ";$0;" ";$INSTDIR;"
  ${If} $1 == ""
    ${If} $0 == ""
      StrCpy $0 "$INSTDIR"
    ${Else}
      StrCpy $0 "$0;$INSTDIR"
    ${EndIf}
    WriteRegExpandStr HKCU "Environment" "Path" "$0"
    SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=2000
  ${EndIf}
SectionEnd

; The working folder and what the program wrote there stay: they are the user's settings and logs.
Section "Uninstall"
  Delete "$INSTDIR\zorvad.exe"
  Delete "$INSTDIR\zorvad-cli.exe"
  Delete "$INSTDIR\zorvad-sim.exe"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\zorvad.txt"
  Delete "$INSTDIR\zorvad-cli.txt"
  Delete "$INSTDIR\zorvad-sim.txt"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
  RMDir /r "$SMPROGRAMS\ZORVAD"

  ; The folder out of the user's PATH, wherever it stands there; the rest as it was.
  ReadRegStr $0 HKCU "Environment" "Path"
  ${If} $0 != ""
    ${UnStrRep} $1 ";$0;" ";$INSTDIR;" ";"
    StrCpy $1 $1 "" 1
    StrCpy $1 $1 -1
    ${If} $1 != $0
      ${If} $1 == ""
        DeleteRegValue HKCU "Environment" "Path"
      ${Else}
        WriteRegExpandStr HKCU "Environment" "Path" "$1"
      ${EndIf}
      SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=2000
    ${EndIf}
  ${EndIf}

  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  DeleteRegKey HKCU "Software\ZORVAD"
  DetailPrint "$(KeptDone)"
SectionEnd
