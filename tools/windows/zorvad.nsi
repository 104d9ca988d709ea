; The Windows installer of ZORVAD: the three programs, the README and the manual pages as text, a
; Start-menu shortcut that opens zorvad.exe in an 80x25 console in the user's own ZORVAD folder
; (where zorvad.cfg and zorvad.log are written), and an uninstaller. Installed for the user alone:
; no administrator is needed, and the settings stay the user's.
;
; makensis -DVERSION=1.1 -DFILES=folder -DOUTFILE=zorvad-1.1-setup.exe zorvad.nsi

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user

!ifndef VERSION
  !error "VERSION is not given"
!endif

Name "ZORVAD ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\ZORVAD"
InstallDirRegKey HKCU "Software\ZORVAD" "InstallDir"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\ZORVAD"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section "ZORVAD"
  SetOutPath "$INSTDIR"
  File "${FILES}\zorvad.exe"
  File "${FILES}\zorvad-cli.exe"
  File "${FILES}\zorvad-sim.exe"
  File "${FILES}\README.txt"
  File "${FILES}\zorvad.txt"
  File "${FILES}\zorvad-cli.txt"
  File "${FILES}\zorvad-sim.txt"
  WriteUninstaller "$INSTDIR\Uninstall.exe"

  ; The working folder: the shortcut starts the program there.
  CreateDirectory "$DOCUMENTS\ZORVAD"
  CreateDirectory "$SMPROGRAMS\ZORVAD"
  SetOutPath "$DOCUMENTS\ZORVAD"
  CreateShortCut "$SMPROGRAMS\ZORVAD\ZORVAD.lnk" "$SYSDIR\cmd.exe" \
    '/c mode con: cols=80 lines=25 & "$INSTDIR\zorvad.exe"' "$INSTDIR\zorvad.exe" 0
  CreateShortCut "$SMPROGRAMS\ZORVAD\README.lnk" "$INSTDIR\README.txt"
  CreateShortCut "$SMPROGRAMS\ZORVAD\Uninstall ZORVAD.lnk" "$INSTDIR\Uninstall.exe"

  WriteRegStr HKCU "Software\ZORVAD" "InstallDir" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "ZORVAD ${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "ZORVAD developers"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\zorvad.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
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
  Delete "$SMPROGRAMS\ZORVAD\ZORVAD.lnk"
  Delete "$SMPROGRAMS\ZORVAD\README.lnk"
  Delete "$SMPROGRAMS\ZORVAD\Uninstall ZORVAD.lnk"
  RMDir "$SMPROGRAMS\ZORVAD"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  DeleteRegKey HKCU "Software\ZORVAD"
SectionEnd
