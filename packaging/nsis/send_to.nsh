; The installer's Send To entries, one or more a format: written from the
; format table, and held against it by DocsTest.SendToEntriesFollowTheFormats.
; Files sent convert as if dropped on dareve.exe: one window, each glossary
; in turn.
!macro DAREVE_CREATE_SEND_TO
  CreateShortCut "$SENDTO\Glossary source (dareve).lnk" "$INSTDIR\dareve.exe" "" "$INSTDIR\dareve.exe" 0
  CreateShortCut "$SENDTO\Glossary source, full text (dareve).lnk" "$INSTDIR\dareve.exe" "--full-text" "$INSTDIR\dareve.exe" 0
  CreateShortCut "$SENDTO\StarDict dictionary (dareve).lnk" "$INSTDIR\dareve.exe" "--format stardict" "$INSTDIR\dareve.exe" 0
  CreateShortCut "$SENDTO\Spreadsheet (dareve).lnk" "$INSTDIR\dareve.exe" "--format xlsx" "$INSTDIR\dareve.exe" 0
!macroend

!macro DAREVE_DELETE_SEND_TO
  Delete "$SENDTO\Glossary source (dareve).lnk"
  Delete "$SENDTO\Glossary source, full text (dareve).lnk"
  Delete "$SENDTO\StarDict dictionary (dareve).lnk"
  Delete "$SENDTO\Spreadsheet (dareve).lnk"
!macroend
