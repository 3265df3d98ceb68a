; Vantroo's installer: per user, without elevation. Installs into the user's
; programs folder, adds the Start-menu entry, the Explorer verb "Add Folder
; Shortcut…" and the entry of Apps and Features; the uninstaller takes all of
; it away again. The settings file (%APPDATA%\Vantroo) stays.
;
;   makensis -DVERSION=1.3.1.2 -DSTAGE=<folder with vantroo.exe, help, README.txt> -DICON=<.ico>
;            -DOUTFILE=<setup.exe> [-DTARGET=amd64-unicode] vantroo.nsi

Unicode true
; The installer is built for the program's architecture (TARGET amd64-unicode
; or x86-unicode), so a 64-bit Windows without 32-bit support runs it too.
!ifdef TARGET
  Target ${TARGET}
!endif
!include WinMessages.nsh
SetCompressor /SOLID lzma
RequestExecutionLevel user

!ifndef VERSION | STAGE | OUTFILE | ICON
  !error "VERSION, STAGE, OUTFILE and ICON must be defined"
!endif

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Vantroo"
!define VERB_KEY "Software\Classes\Directory\shell\Vantroo.AddFolderShortcut"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"

Name "Orbelle Vantroo"
Caption "Orbelle Vantroo ${VERSION} Setup"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Vantroo"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
Icon "${ICON}"
UninstallIcon "${ICON}"
ShowInstDetails nevershow
ShowUninstDetails nevershow

VIProductVersion "${VERSION}"
VIAddVersionKey "ProductName" "Orbelle Vantroo"
VIAddVersionKey "CompanyName" "Orbelle Software"
VIAddVersionKey "FileDescription" "Orbelle Vantroo Setup"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "1.3"
VIAddVersionKey "LegalCopyright" "Orbelle Software"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

; A running copy holds its executable open: it is asked to close, which
; saves its settings as Exit does. One that does not close within a few
; seconds (its settings file refused, say) is left to the user.
!macro CloseRunningVantroo
  StrCpy $1 0
  close_loop:
    FindWindow $0 "TVantrooMainForm"
    StrCmp $0 0 close_done
    IntCmp $1 10 close_done
    SendMessage $0 ${WM_CLOSE} 0 0 /TIMEOUT=5000
    Sleep 500
    IntOp $1 $1 + 1
    Goto close_loop
  close_done:
!macroend

Section "Vantroo"
  !insertmacro CloseRunningVantroo
  SetOutPath "$INSTDIR"
  File "${STAGE}\vantroo.exe"
  File "${STAGE}\README.txt"
  SetOutPath "$INSTDIR\help"
  File "${STAGE}\help\help_index.html"
  SetOutPath "$INSTDIR"

  CreateShortCut "$SMPROGRAMS\Vantroo.lnk" "$INSTDIR\vantroo.exe" "" "$INSTDIR\vantroo.exe" 0 \
    SW_SHOWNORMAL "" "Binds system-wide hot keys to folders"

  WriteRegStr HKCU "${VERB_KEY}" "" "Add Folder Shortcut…"
  WriteRegStr HKCU "${VERB_KEY}" "Icon" '"$INSTDIR\vantroo.exe",0'
  WriteRegStr HKCU "${VERB_KEY}\command" "" '"$INSTDIR\vantroo.exe" --new-shortcut "%1"'

  WriteUninstaller "$INSTDIR\uninstall.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Orbelle Vantroo"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Orbelle Software"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" '"$INSTDIR\vantroo.exe",0'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  !insertmacro CloseRunningVantroo
  Delete "$SMPROGRAMS\Vantroo.lnk"
  DeleteRegKey HKCU "${VERB_KEY}"
  ; The start-up entry Vantroo wrote for this user; the machine's, where an
  ; administrator's copy wrote one, is not this uninstaller's to touch.
  DeleteRegValue HKCU "${RUN_KEY}" "Vantroo"
  Delete "$INSTDIR\vantroo.exe"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\help\help_index.html"
  RMDir "$INSTDIR\help"
  Delete "$INSTDIR\uninstall.exe"
  ; A settings file kept beside the program (portable use) stays, and with
  ; it the folder.
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
