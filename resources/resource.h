// Resource ids of the main program: icons, version, dialogs and the string table.
// String ids are fixed numbers: language libraries carry the same table.
#pragma once

// Windows finds a resource by its type and number together, so a number can serve once for each
// type: 128 is this id, the dialog IDD_PROGRESS and also IDR_MAIN_TOOLBAR_LARGE. Check a new
// number against the whole list, since the groups are not in numeric order.
#define IDR_MAINFRAME               128

#ifndef IDC_STATIC
// The guard lets a definition from a header included earlier stand, and the parentheses keep the
// minus sign with the number inside a larger expression. Controls that carry -1 cannot be told
// apart by id, so a label whose text changes at run time needs a number of its own.
#define IDC_STATIC                  (-1)
#endif

// Menus and the toolbar's bitmap.
#define IDR_TOOLBAR_MENU            102
#define IDR_RESULTS_MENU            109
#define IDR_MAIN_MENU               112
#define IDR_MAIN_TOOLBAR            133

// Dialog templates.
#define IDD_TOUCH                   108
#define IDD_BINARY_MODE             113
#define IDD_KS_MESSAGE              114
#define IDD_PROGRESS                128
// 102 is IDR_TOOLBAR_MENU as well; a menu and a dialog template with one number do not collide.
#define IDD_LX_DIALOG               102
#define IDD_ABOUTBOX                100
#define IDD_INCLUDE_EXCLUDE         129
#define IDD_COLOR_POPUP             5100

// Menus and cursors of the interface building blocks.
#define IDR_HLINK_MENU              103
// A cursor resource, although IDC_ also begins the names of the control ids. It is a number for
// loading a cursor, not for GetDlgItem.
#define IDC_HLINK_CURSOR            116

// Commands of every dialog (the framework's numbers).
#define ID_HELP                     0xE146
// The edit commands from 0xE120 to 0xE12B are split over two places: find, repeat and replace
// stand here, while clear, copy, cut, paste, select all and undo stand with the View Context ids.
// Find (0xE124) lies between cut (0xE123) and paste (0xE125), so look at both lists before using a
// number in this range.
#define ID_EDIT_FIND                0xE124
#define ID_EDIT_REPEAT              0xE128
#define ID_EDIT_REPLACE             0xE129

// The list view's context menu and its commands.
#define IDR_LISTVIEW_MENU           139
#define ID_LIST_UNSELECT_ALL        32783
#define ID_LIST_SELECT_ALL          32786
#define ID_LIST_COPY                32787

// Controls of the Touch dialog.
#define IDC_TOUCH_UPDATE            3
#define IDC_TOUCH_TIME              1001
#define IDC_TOUCH_ADD_SECONDS       1002
#define IDC_TOUCH_DATE              1003
#define IDC_TOUCH_TIME_ONLY         1091
#define IDC_TOUCH_ATTRIBUTES_ONLY   1092
#define IDC_TOUCH_READ_ONLY         1093
#define IDC_TOUCH_ARCHIVE           1094
#define IDC_TOUCH_HIDDEN            1095
#define IDC_TOUCH_SYSTEM            1096
// Numbered apart from the two other choices, 1091 and 1092. A range from 1091 to 1097 would take
// in the four attribute ids 1093 to 1096 as well, so the three choices cannot be handled as one
// range of ids.
#define IDC_TOUCH_TIME_AND_ATTRIBUTES 1097
#define IDC_TOUCH_SET_CREATION      1098
#define IDC_TOUCH_SET_ACCESS        1099

// Controls of the progress window and the four-way prompt.
#define IDC_KS_MESSAGE_TEXT         1052
#define IDC_KS_MESSAGE_YES_TO_ALL   1053
#define IDC_PROGRESS_BAR            1088
#define IDC_PROGRESS_TEXT           1090
// Controls of the main window.
#define IDC_LX_RESULTS_LIST         1002
// A control id has to be unique only among the children of one window, because GetDlgItem searches
// a single parent. That is why numbers such as 1002 and 1007 come back for other dialogs below; a
// lookup made on the wrong window can find an unrelated control instead of failing.
#define IDC_LX_MASK                 1007
#define IDC_LX_PATH                 1008
#define IDC_LX_SEARCH               1009
#define IDC_LX_REPLACE              1010
#define IDC_LX_PATH_BROWSE          1024
#define IDC_LX_SEARCH_BROWSE        1025
#define IDC_LX_REPLACE_BROWSE       1026
#define IDC_LX_RESULTS_LABEL        1036
// The browse ids of path, search and replace are their fields' ids plus 16, as in 1008 and 1024.
// The mask breaks that pattern (1007 pairs with 1099), so a browse button's id cannot be computed
// from its field's id.
#define IDC_LX_MASK_BROWSE          1099

// Strings of the application and its main window.
#define IDS_DEFAULT_CONTEXT_FONT    2066
#define IDS_SEARCH_RESULTS_LABEL    2117
#define IDS_DEFAULT_VIEWER_NAME     2131
#define IDS_REGISTRY_COMPANY        2139
#define IDS_USE_SCRIPT_FILE         2150
#define IDS_LANGUAGE_DLL_MISMATCH   3018
#define IDS_DROP_NAMES_LEFT_OUT     3200

// Strings of the framework's data exchange.
#define IDS_PARSE_INT               0xF110
// The four parse messages run from 0xF110 to 0xF113, but the two in the middle,
// IDS_PARSE_INT_RANGE and IDS_PARSE_UINT, are defined with the options sheet's strings.
#define IDS_PARSE_STRING_SIZE       0xF113

// Strings of the engine and the file services.
#define IDS_PROCESSING_FILE         2100
#define IDS_FILE_SIZE_BYTES         2175
#define IDS_FOUND_FILES_IN_DIRS     2114
#define IDS_BINARY_PREFIX_DEFAULT   2115
#define IDS_LINE_PREFIX_DEFAULT     2116
#define IDS_FILES_TO_PROCESS        2118
#define IDS_BINARY_MODE             2143
#define IDS_CANNOT_READ_SCRIPT      2159
#define IDS_CANNOT_SAVE_EMPTY_SCRIPT 2160
#define IDS_PROCESSING_ZIP_FILES    2168
#define IDS_HEADER_SEARCH_STRING    2179
#define IDS_HEADER_REPLACE_STRING   2180
#define IDS_HEADER_PATH             2181
#define IDS_HEADER_FILE_MASK        2182
#define IDS_UPDATE_REQUEST_QUESTION 2188
#define IDS_UPDATE_UP_TO_DATE       2189
#define IDS_UPDATE_NO_INFORMATION   2190
#define IDS_APPEND_MARKER_TEXT      3000
#define IDS_PREPEND_MARKER_TEXT     3001
#define IDS_EXPR_CANNOT_USE_VAR     3019
#define IDS_EXPR_INVALID_VARIABLE   3020
#define IDS_EXPR_MISSING_RPAREN     3021
#define IDS_EXPR_MISSING_RIGHT_ARG  3022
#define IDS_EXPR_MISSING_ARG        3023
#define IDS_EXPR_UNEXPECTED_OP      3024
#define IDS_CONVERT_CHARS_QUESTION  3027
#define IDS_FILE_CONVERTED          3028
#define IDS_LOCAL_HARD_DRIVES       3032
// The expression messages are not one range: they run from 3019 to 3024 and go on at 3090 and
// 3091, because 3025 and the numbers after it belong to other strings. A test such as "3019 to
// 3024" misses these last two.
#define IDS_EXPR_TEXT_AFTER_PAREN   3090
#define IDS_EXPR_TOO_DEEP           3091
#define IDS_OPTION_CORRECTED        3092
#define IDS_CODE_PAGE_CORRECTED     3093
// The general message comes first, then one for each part in the order month, day, year, hour,
// minute, second. Code that counts from here must keep that order: the day is 3140 + 2 = 3142.
#define IDS_INVALID_DATE            3140
#define IDS_INVALID_MONTH           3141
#define IDS_INVALID_DAY             3142
#define IDS_INVALID_YEAR            3143
#define IDS_INVALID_HOUR            3144
#define IDS_INVALID_MINUTE          3145
#define IDS_INVALID_SECOND          3146

// Strings of the run driver.
#define IDS_RUN_ERROR_READING_FILE     2038
#define IDS_RUN_ERROR_WRITING_REPLACE  2050
#define IDS_RUN_ERROR_WRITING_TEMP     2051
#define IDS_RUN_ALLOCATION_ERROR       2053
#define IDS_RUN_NO_OCCURRENCES         2102
// The run driver's numbers are mixed with other groups: 2110 to 2113 are run strings, while 2114
// to 2118 belong to the engine and the main window. More IDS_RUN_ names stand in two later lists,
// so search the whole header before giving a run string a number.
#define IDS_RUN_ERROR_SEEKING          2111
#define IDS_RUN_NO_BACKUP_QUESTION     2133
#define IDS_RUN_FOUND_OCCURRENCES      2154
#define IDS_RUN_BACKUP_DIR_REQUIRED    2167
#define IDS_RUN_EXTRACTING_ZIP         2169
#define IDS_RUN_REPLACE_PREVIEW        2174
#define IDS_RUN_APPENDED               3003
#define IDS_RUN_PREPENDED              3004
#define IDS_RUN_APPEND_QUESTION        3005
#define IDS_RUN_PREPEND_QUESTION       3006
#define IDS_RUN_REFORMAT_QUESTION      3007
// For append and prepend the question is the report's number plus 2 (3003 and 3005, 3004 and
// 3006). Here the question comes first, 3007 before 3008, so the one cannot be derived from the
// other.
#define IDS_RUN_REFORMATTED            3008

// Strings of the dialogs.
#define IDS_SELECT_PATH             3016
#define IDS_SCRIPT_FILTER           2147
#define IDS_SCRIPT_DEFAULT_NAME     2148
#define IDS_SCRIPT_DEFAULT_EXT      2149
#define IDS_ENTER_A_STRING          2161
#define IDS_DOUBLE_BACKSLASHES_QUESTION 2171
#define IDS_SEARCH_BLOCK_LABEL      3002
#define IDS_BINARY_CODE_COLUMN      3025
#define IDS_BINARY_SHOWN_AS_COLUMN  3026

// Command strings (status-bar text, a line feed, the tooltip).
#define ID_OPT_MATCH_CASE           32789
// One number serves as the command and as the id of its text in the string table. Renumbering the
// command therefore means moving its string in every language's table too, and no IDS_ string may
// take the same number.
#define ID_OPT_SUBDIRS              32790
#define ID_OPT_WHOLE_WORD           32791
#define ID_OPT_REGEXPR              32792
#define ID_OPT_SEARCH_ZIPS          32793
#define ID_OPT_IGNORE_WHITESPACE    32794

// Controls of the colour popup: twenty cells, then "Other...".
#define IDC_COLOR_CELL_FIRST        5101
// The cells have no names of their own: cell i, counted from 0, is 5101 + i, so the twenty cells
// end at 5101 + 19 = 5120 and this id follows directly. A further cell would run into it. 5101 is
// also the template IDD_OPT_DISPLAY, which does not matter, as a control id is no resource number.
#define IDC_COLOR_OTHER             5121

// Controls and strings of the About box, and the hyperlink's menu commands.
#define IDC_ABOUT_PRODUCT           1000
#define IDC_ABOUT_ICON              1008
#define IDC_ABOUT_MAIL_LINK         153
#define IDC_ABOUT_WEB_LINK          154
#define IDC_ABOUT_MEMORY            901
#define IDC_ABOUT_DISK_SPACE        906
#define ID_HLINK_COPY_SHORTCUT      32771
// The hyperlink's commands are not contiguous: 32772 between them is ID_FAVORITES_ORGANIZE, a
// command of the main menus. A range from 32771 to 32776 would catch that one too.
#define ID_HLINK_ADD_TO_FAVORITES   32774
#define ID_HLINK_ADD_TO_DESKTOP     32775
#define ID_HLINK_OPEN               32776
#define IDS_ABOUT_MEMORY_KB         2012
// The same string as IDS_FILE_SIZE_BYTES, so a change to its text or its number shows in both
// uses. Bytes, KB, MB and GB are consecutive, 2175 to 2178, while the memory figure has a separate
// string, 2012.
#define IDS_ABOUT_DISK_BYTES        2175
#define IDS_ABOUT_DISK_KB           2176
#define IDS_ABOUT_DISK_MB           2177
#define IDS_ABOUT_DISK_GB           2178
#define IDS_ABOUT_WEB_TEXT          3014
#define IDS_ABOUT_MAIL_TEXT         3015

// Controls of the binary block dialog.
#define IDC_BINARY_CODE_LIST        1003
#define IDC_BINARY_BLOCK            1045
#define IDC_BINARY_PASTE_TEXT       1047
#define IDC_BINARY_ADD_CODE         1048
#define IDC_BINARY_APPLY_SCRIPT     1051
#define IDC_BINARY_SPECIAL_GROUP    1068
#define IDC_BINARY_USE_SEARCH       1069
#define IDC_BINARY_LABEL            1070
#define IDC_BINARY_ADD_AT_TOP       1071
#define IDC_BINARY_ADD_AT_BOTTOM    1072
#define IDC_BINARY_CODES_LABEL      1090

// Controls of the include/exclude dialog.
#define IDC_INCEXCL_LIST            1002
#define IDC_INCEXCL_INCLUDE         1003
#define IDC_INCEXCL_EXCLUDE         1004
#define IDC_INCEXCL_FILES           1005
#define IDC_INCEXCL_DIR_MATCH       1006
#define IDC_INCEXCL_UP              1007
#define IDC_INCEXCL_DOWN            1008
#define IDC_INCEXCL_ADD             1009
#define IDC_INCEXCL_DELETE          1011
#define IDC_INCEXCL_ALL_DIRS        1012
#define IDC_INCEXCL_USE_MATCH       1013
#define IDC_INCEXCL_ANY_LEVEL       1014
#define IDC_INCEXCL_SUBFOLDERS      1015
// Apply (1063) and Insert (1069) have the same numbers as the script editor's buttons of those
// names, but Add, Delete and the two move buttons do not. Code shared by the two dialogs cannot
// count on equal ids.
#define IDC_INCEXCL_APPLY           1063
#define IDC_INCEXCL_INSERT          1069

// Commands of the menus and the toolbar.
#define ID_OPT_HTML_MODE            40027
#define ID_CUSTOMIZE_TOOLBAR        32770
#define ID_FAVORITES_ORGANIZE       32772
// Command numbers above 32767 fit the unsigned low word of WM_COMMAND but turn negative in a
// signed 16-bit variable: 40001 becomes 40001 - 65536 = -25535 and no longer matches its case.
#define ID_VIEW_OPEN_ASSOCIATED     40001
#define ID_EDIT_COPY_RESULTS        40002
#define ID_VIEW_CONTEXT             40003
#define ID_ACTION_SEARCH            40004
#define ID_ACTION_REPLACE           40005
#define ID_ACTION_TOUCH             40006
#define ID_ACTION_EXIT              40007
#define ID_VIEW_OPTIONS             40011
#define ID_HELP_SEARCH              40013
#define ID_HELP_ABOUT               40014
#define ID_VIEW_OPEN_DEFAULT        40015
#define ID_VIEW_OPEN_WITH           40016
#define ID_VIEW_SCRIPT              40017
#define ID_EDIT_PRINT_RESULTS       40018
#define ID_EDIT_VIEW_HTML           40019
#define ID_ACTION_FILE_OPERATIONS   40023
#define ID_TOUCH_SELECTED           40025
#define ID_EDIT_FIND_IN_RESULTS     40026
#define ID_FAVORITES_ADD            40029
#define ID_ACTION_CLEAN_BACKUP      40031
#define ID_VIEW_EXPLORE             40033
#define ID_VIEW_EXPAND_ALL          40034
#define ID_VIEW_COLLAPSE_ALL        40035
#define ID_EDIT_SWAP_STRINGS        40036
#define ID_EDIT_SAVE_RESULTS        40037
#define ID_HELP_CHECK_UPDATES       40038
#define ID_EDIT_DELETE              40039
#define ID_COPY_FILE_NAME           40043
#define ID_COPY_PATH                40044
#define ID_COPY_FILE_PATH           40045

// Results exports, viewers and file operations: strings, the File Operations dialog.
#define IDD_FILE_OPERATIONS         124
#define IDC_FILEOPS_BROWSE          1024
#define IDC_FILEOPS_LIST            1103
#define IDC_FILEOPS_COPY            1104
#define IDC_FILEOPS_MOVE            1105
#define IDC_FILEOPS_DELETE          1106
#define IDC_FILEOPS_TARGET          1107
#define IDC_FILEOPS_PRESERVE        1108
#define IDS_NO_ASSOCIATION          2044
#define IDS_ERROR_SHELLING          2045
#define IDS_PROGRAMS_FILTER         2135
#define IDS_RESULTS_DEFAULT_NAME    2136
#define IDS_RESULTS_DEFAULT_EXT     2137
#define IDS_SELECT_VIEWER           2140
#define IDS_HEX_EDITOR_MISSING      2162
// The save filter is numbered away from the default name and extension, 2136 and 2137; the script
// strings have all three together, from 2147 to 2149.
#define IDS_RESULTS_FILTER          2185
#define IDS_FILEOPS_COLUMN          2186
#define IDS_FILEOPS_CONFIRM_DELETE  2326
#define IDS_FILEOPS_NONE_SELECTED   2327
// Close to the top of the 16-bit range that string ids have to fit: 65535 is the last possible
// number, which leaves 330 above this one.
#define IDS_FILEOPS_PATH_NOT_FOUND  65205
// ---- Options sheet: pages, controls and strings ----
#define IDD_OPT_GENERAL             1538
// Five of the pages are numbered 1538 to 1542, and the script editor holds the numbers on both
// sides, 1537 and 1543. The display page therefore lies outside the run at 5101, and a loop over
// consecutive template ids would miss it.
#define IDD_OPT_REPLACE             1539
#define IDD_OPT_SEARCH              1540
#define IDD_OPT_OUTPUT              1541
#define IDD_OPT_FILTER              1542
#define IDD_OPT_DISPLAY             5101
// General page.
#define IDC_OPTGEN_VIEWER           1020
#define IDC_OPTGEN_FAVORITES_PATH   1021
#define IDC_OPTGEN_BINARY_EDITOR    1022
#define IDC_OPTGEN_FAVORITES_BROWSE 1024
#define IDC_OPTGEN_LINES_TO_VIEW    1041
#define IDC_OPTGEN_VIEWER_BROWSE    1044
#define IDC_OPTGEN_EDITOR_BROWSE    1045
#define IDC_OPTGEN_CONTEXT_FONT     1071
#define IDC_OPTGEN_CACHE_FILE_LIST  1101
#define IDC_OPTGEN_SINGLE_INSTANCE  1102
#define IDC_OPTGEN_LINES_SPIN       1104
#define IDC_OPTGEN_DOUBLE_CLICK     1125
// Display page.
#define IDC_OPTDSP_FOUND_COLOR      1031
#define IDC_OPTDSP_FILE_COLOR       1032
#define IDC_OPTDSP_SELECTED_COLOR   1033
#define IDC_OPTDSP_ITEMS_TO_SAVE    1040
#define IDC_OPTDSP_ITEMS_SPIN       1103
#define IDC_OPTDSP_AUTO_COMPLETE    1115
#define IDC_OPTDSP_SHOW_TREE        1116
#define IDC_OPTDSP_COLLAPSE         1117
#define IDC_OPTDSP_SCROLL           1122
#define IDC_OPTDSP_QUIET            1123
#define IDC_OPTDSP_COPY_INFO        1128
#define IDC_OPTDSP_SEPARATE_LINES   1129
// Search page.
#define IDC_OPTSRCH_UNZIP_DIR       1021
// The ids 1021, 1022 and 1045 are used by the General page as well, for its favorites path, binary
// editor and editor browse button. Each page has its own template, so look up a control through
// its own page, not through the sheet.
#define IDC_OPTSRCH_ZIP_MASK        1022
#define IDC_OPTSRCH_UNZIP_BROWSE    1045
#define IDC_OPTSRCH_MAX_REG_EXPR    1053
#define IDC_OPTSRCH_MAX_DISPLAY     1054
#define IDC_OPTSRCH_BUFFER_SIZE     1055
#define IDC_OPTSRCH_ONE_HIT         1100
#define IDC_OPTSRCH_SORT            1119
#define IDC_OPTSRCH_SORT_ASCENDING  1120
#define IDC_OPTSRCH_SHOW_PROGRESS   1121
#define IDC_OPTSRCH_BINARY_FILES    1122
// Replace page.
#define IDC_OPTREPL_PROMPT_ALL      1004
#define IDC_OPTREPL_PROMPT_EACH_FILE 1005
#define IDC_OPTREPL_NO_PROMPTS      1006
// Two runs of three touch here: the prompts are 1004 to 1006 and the case choices 1007 to 1009. A
// range passed to a call such as CheckRadioButton has to end at 1006, or it reaches into the
// second set.
#define IDC_OPTREPL_CASE_NONE       1007
#define IDC_OPTREPL_CASE_CAPITALIZE 1008
#define IDC_OPTREPL_CASE_MATCH      1009
#define IDC_OPTREPL_BACKUP_PATH     1019
#define IDC_OPTREPL_BACKUP_BROWSE   1024
#define IDC_OPTREPL_WRITE_TO_BACKUP 1066
#define IDC_OPTREPL_KEEP_TIME       1085
// Output page.
#define IDC_OPTOUT_FILES_WITHOUT_HITS 1015
#define IDC_OPTOUT_OUTPUT_FILE      1018
#define IDC_OPTOUT_OUTPUT_BROWSE    1043
#define IDC_OPTOUT_BEFORE_HIT       1051
#define IDC_OPTOUT_AFTER_HIT        1052
#define IDC_OPTOUT_LINE_PREFIX      1054
#define IDC_OPTOUT_BINARY_PREFIX    1055
#define IDC_OPTOUT_FIRST_HIT_LINE   1076
#define IDC_OPTOUT_FILE_STATS       1077
#define IDC_OPTOUT_REPLACE_STRING   1078
#define IDC_OPTOUT_APPEND_OUTPUT    1117
#define IDC_OPTOUT_FILE_DATE_SIZE   1123
// Filter page.
#define IDC_OPTFLT_BEFORE_DATE      1079
#define IDC_OPTFLT_AFTER_DATE       1080
#define IDC_OPTFLT_LESS_THAN        1081
#define IDC_OPTFLT_GREATER_THAN     1082
// The attribute ids 1093 to 1096 match those of the Touch dialog in number and order. The next one
// does not: 1097 is the directory attribute here and IDC_TOUCH_TIME_AND_ATTRIBUTES there.
#define IDC_OPTFLT_READ_ONLY        1093
#define IDC_OPTFLT_ARCHIVE          1094
#define IDC_OPTFLT_HIDDEN           1095
#define IDC_OPTFLT_SYSTEM           1096
#define IDC_OPTFLT_DIRECTORY        1097
#define IDC_OPTFLT_REVERSE          1118
#define IDC_OPTFLT_RESET            1124
// Strings.
#define IDS_OPTIONS_CAPTION         3013
#define IDS_ALL_FILES_FILTER        2138
#define IDS_INVALID_FILE_SIZE       2172
#define IDS_OPT_SORT_ITEMS          3410
#define IDS_OPT_DOUBLE_CLICK_ITEMS  3411
#define IDS_PARSE_INT_RANGE         0xF111
#define IDS_PARSE_UINT              0xF112
// ---- end of the options sheet ----

// ---- View Context dialog and its text control ----
#define IDD_VIEW_CONTEXT            111
#define IDR_TEXT_POPUP              152
#define IDI_CONTEXT_NEXT_HIT        31235
// The icons are numbered next, then previous, but the buttons previous (1102), then next (1103).
// Adding one fixed offset to a button's id would give it the other direction's icon, so pair them
// by name.
#define IDI_CONTEXT_PREV_HIT        31236
#define IDC_CONTEXT_TEXT            1038
#define IDC_CONTEXT_LABEL           1039
#define IDC_CONTEXT_PAGE_UP         1042
#define IDC_CONTEXT_PAGE_DOWN       1043
#define IDC_CONTEXT_PREV_HIT        1102
#define IDC_CONTEXT_NEXT_HIT        1103
#define IDC_CONTEXT_MARKER          1133
#define IDS_READ_ONLY_CHANGE_ANYWAY 2052
#define IDS_SAVE_CHANGES            2151
#define IDS_CONTEXT_FILE_CHANGED    2960
#define ID_EDIT_CLEAR               0xE120
// A command apart from ID_LIST_COPY (32787) of the list view and ID_EDIT_COPY_RESULTS (40002) of
// the menus; handling one does not handle the others.
#define ID_EDIT_COPY                0xE122
#define ID_EDIT_CUT                 0xE123
#define ID_EDIT_PASTE               0xE125
#define ID_EDIT_SELECT_ALL          0xE12A
#define ID_EDIT_UNDO                0xE12B
// ---- end of View Context ----


// Main window commands, favourites and their dialogs.
#define ID_FAVORITE_FIRST           33001
#define ID_FAVORITE_LAST            33022
// Equal to ID_FAVORITE_LAST, so a handler for the whole range receives this command too and has to
// tell it apart. The range holds 33022 - 33001 + 1 = 22 commands, which leaves 21, 33001 to 33021,
// besides this one. To make room for more, move both names together.
#define ID_FAVORITE_MORE            33022
#define IDS_READY                   57345
#define IDS_FILE_EXISTS_OVERWRITE   2183
#define IDS_FAVORITES_COLUMN        3029
#define IDS_DELETE_FAVORITE_QUESTION 3030
#define IDS_MORE_FAVORITES          3031
#define IDS_DELETE_BACKUP_QUESTION  3035
#define IDS_FAVORITE_NAME_INVALID   3039
#define IDD_SELECT_FAVORITES        130
#define IDD_ORGANIZE_FAVORITES      131
#define IDD_ADD_TO_FAVORITES        132
#define IDC_FAVORITES_LIST          1000
#define IDC_FAVORITES_RENAME        1001
#define IDC_FAVORITES_NAME          1002
#define IDC_FAVORITES_EDIT          1114
// Windows gives 1 and 2 to IDOK and IDCANCEL, and 3 is the next number. It is IDABORT as well, so
// code that handles the standard button ids in common must not take it for that; IDC_TOUCH_UPDATE
// and IDC_SCR_SAVE_AS use 3 likewise.
#define IDC_FAVORITES_DELETE        3

// Replace output, run report and summary, the replace confirmation, "No Files Were Found".
#define IDD_REPLACE_CONFIRM         105
#define IDD_NO_FILES                115
#define IDC_REPL_LIST               1002
#define IDC_REPL_THIS               1025
#define IDC_REPL_REST_IN_FILE       1026
#define IDC_REPL_SKIP_THIS          1027
#define IDC_REPL_SKIP_REST_OF_FILE  1028
#define IDC_REPL_SKIP_REST_IN_DIR   1029
#define IDC_REPL_ALL_REMAINING      1030
// The answers that replace are 1025, 1026, 1030 and 1031, with the three that skip, 1027 to 1029,
// between them. Whether an answer replaces or skips cannot be told by comparing its number with a
// single limit.
#define IDC_REPL_REST_IN_DIR        1031
// The five texts are consecutive, so text n, counted from 1, is 1109 + n: the fifth is 1114. Keep
// them so if code steps through them.
#define IDC_NO_FILES_TEXT1          1110
#define IDC_NO_FILES_TEXT2          1111
#define IDC_NO_FILES_TEXT3          1112
#define IDC_NO_FILES_TEXT4          1113
#define IDC_NO_FILES_TEXT5          1114
#define IDS_RUN_ERROR_OPENING_TEMP  2039
#define IDS_RUN_ERROR_WRITING_FILE  2043
#define IDS_RUN_ERROR_BACKUP        2047
#define IDS_RUN_WRITTEN_TO_BACKUP   2064
#define IDS_RUN_ERROR_OPENING       2110
#define IDS_RUN_REPLACE_FILE_QUESTION 2112
#define IDS_RUN_SIZE_MISMATCH       2113
#define IDS_RUN_SEARCHED_SUMMARY    2145
#define IDS_RUN_REPLACED_SUMMARY    2146
#define IDS_RUN_ERROR_WRITING_OUTPUT 2166
#define IDS_RUN_BINARY_QUESTION     2184
#define IDS_RUN_INTERRUPTED         3017
#define IDS_RUN_DEFAULT_PRINTER     3033
#define IDS_RUN_CLIPBOARD           3034
// ---- Script editor: dialog, pages, comment dialog, controls and strings ----
#define IDD_SCRIPT_EDITOR           1537
// The first two pages are 1543 and 1544, but the advanced page is 118. The pages have to be listed
// by name, not counted up from the first.
#define IDD_SCRIPT_SEARCH_PAGE      1543
#define IDD_SCRIPT_PATH_PAGE        1544
#define IDD_SCRIPT_ADVANCED_PAGE    118
#define IDD_SCRIPT_COMMENTS         125
// Editor.
#define IDC_SCR_SAVE_AS             3
#define IDC_SCR_LOAD                4
#define IDC_SCR_SHEET_FRAME         1111
// Search/Replace page.
#define IDC_SCR_SEARCH              903
#define IDC_SCR_CASE                1003
#define IDC_SCR_REGEXPR             1004
#define IDC_SCR_ADD                 1009
#define IDC_SCR_REPLACE             1025
#define IDC_SCR_SEARCH_BLOCK        1026
#define IDC_SCR_REPLACE_BLOCK       1027
#define IDC_SCR_WHOLE_WORD          1041
#define IDC_SCR_ITEM_LIST           1058
#define IDC_SCR_REMOVE              1060
#define IDC_SCR_APPLY               1063
#define IDC_SCR_REMOVE_ALL          1065
#define IDC_SCR_MOVE_UP             1067
#define IDC_SCR_MOVE_DOWN           1068
#define IDC_SCR_INSERT              1069
#define IDC_SCR_IGNORE_WHITESPACE   1073
#define IDC_SCR_HTML                1074
#define IDC_SCR_COMMENT             1112
// Path/Mask page (with the shared list buttons above).
#define IDC_SCR_MASK                1007
#define IDC_SCR_PATH                1008
// The list has its own id, separate from IDC_SCR_ITEM_LIST (1058), while the buttons that work on
// it share their ids with the Search/Replace page. A handler for a shared button has to know which
// page sent the command to pick the right list.
#define IDC_SCR_PAIR_LIST           1059
#define IDC_SCR_PATH_BROWSE         1062
#define IDC_SCR_MASK_BROWSE         1099
// Advanced page.
#define IDC_SCR_OPTIONS             904
#define IDC_SCR_SUBDIRS             1011
#define IDC_SCR_DESCRIPTION         1087
#define IDC_SCR_EXPRESSION          1088
#define IDC_SCR_USE_PROGRAM_OPTIONS 1089
#define IDC_SCR_REPEAT_SPIN         1103
#define IDC_SCR_REPEAT              1129
// Comment dialog (with the repeat edit and spin above).
#define IDC_SCR_SEARCH_COMMENT      1113
#define IDC_SCR_REPLACE_COMMENT     1114
// ---- end of the script editor ----

// ---- main window fields, layout, toolbar and status bar ----
#define IDR_MAIN_TOOLBAR_LARGE      128
// An icon's resource number; it does not clash with IDCANCEL, also 2, which is a command id.
#define IDI_LX_WINDOW               2
#define IDS_ENTER_VALID_PATH        2041
#define IDS_ENTER_VALID_MASK        2042
#define IDS_DIFFERENT_SCRIPTS       2152
#define IDS_SCRIPTS_BOTH_OR_NEITHER 2155
#define IDS_MASK_ONLY_FROM_SCRIPT   2156
#define IDS_NO_SEARCH_IN_SCRIPT     2157
#define IDS_NO_PATHS_IN_SCRIPT      2158
#define IDS_BACKUP_SAME_AS_PATH     2163
#define IDS_DEFAULT_SEARCH_TEXT     2164
#define IDS_DEFAULT_MASK_TEXT       2165
#define ID_INDICATOR_FILTER         59143
#define ID_LX_TOOLBAR               0xE800
#define ID_LX_STATUSBAR             0xE801
// Help contexts the program opens besides its dialogs' own (template id + 0x20000);
// help/contexts.txt gives each its page of lx.chm.
#define LX_HELP_MAIN_WINDOW         0x20002
// Contexts made from a template id share this space: IDD_TOUCH, 108 or 0x6C, gives 0x2006C. No
// template here is numbered 2 or 143 (0x8F), the low parts of these two contexts; a new dialog
// with either number would open the same help page.
#define LX_HELP_CUSTOMIZE_TOOLBAR   0x2008F
// The number of IDS_EXPR_CANNOT_USE_VAR, the first expression message. It lies below 0x20000, so
// no context made from a template id can equal it.
#define LX_HELP_EXPRESSION_ERROR    3019
// ---- end of the main window fields ----

// ---- runs without a window and the safety of a run's files ----
#define IDS_RUN_UNATTENDED_NEEDS_NO_PROMPTS 2980
#define IDS_RUN_REPORT_IS_RUN_FILE          2981
#define IDS_RUN_NOT_A_DISK_FILE             2982
#define IDS_RUN_INVALID_TOUCH_TIME          2983
#define IDS_RUN_PATH_NOT_FOUND              2984
#define IDS_RUN_REPORT_INCOMPLETE           2985
// 2986 is not defined, so these messages are not an unbroken range; refer to each by name.
#define IDS_RUN_PATTERN_ERROR               2987
// ---- end of runs without a window ----
