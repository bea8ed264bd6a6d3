// Resource ids of Cellvane, grouped by kind. Shared by the .rc script and the code.
#pragma once

// Icon, menu and accelerator table of the main window.
#define IDI_CELLVANE                10
#define IDR_ACCELERATORS            50
#define IDR_MAIN_MENU               100

// Bitmaps (numbers fixed by the view): the control glyphs, the scroll-track
// checker, the 17 fill patterns 2 to 18 (bitmap = pattern + 21) and the two
// toolbar images of AutoSum and the function wizard.
#define IDB_CONTROL_GLYPHS          21
#define IDB_SCROLL_TRACK            22
#define IDB_PATTERN_FIRST           23
#define IDB_PATTERN_LAST            39
#define IDB_TOOLBAR_FUNCTIONS       40

// Commands of the menu, the accelerators and the toolbar (110-427); the items
// of the window list start at IDM_WINDOW_FIRST.
#define IDM_NEW                     110
#define IDM_OPEN                    111
#define IDM_CLOSE                   112
#define IDM_SAVE                    113
#define IDM_SAVE_AS                 114
#define IDM_PRINT                   117
#define IDM_RECENT_FIRST            118
#define IDM_RECENT_LAST             126
#define IDM_EXIT                    127
#define IDM_UNDO                    130
#define IDM_CUT                     131
#define IDM_COPY                    132
#define IDM_PASTE                   133
#define IDM_PASTE_SPECIAL           134
#define IDM_FILL_DOWN               135
#define IDM_FILL_RIGHT              136
#define IDM_FILL_UP                 137
#define IDM_FILL_LEFT               138
#define IDM_FILL_SERIES             139
#define IDM_CLEAR_ALL               140
#define IDM_CLEAR_FORMATS           141
#define IDM_CLEAR_CONTENTS          142
#define IDM_CLEAR_COMMENTS          143
#define IDM_DELETE                  144
#define IDM_DELETE_SHEET            145
#define IDM_MOVE_COPY_SHEET         146
#define IDM_FIND                    147
#define IDM_REPLACE                 148
#define IDM_GO_TO                   149
#define IDM_EDIT_CELL               150
#define IDM_INSERT_CELLS            160
#define IDM_INSERT_ROWS             161
#define IDM_INSERT_COLUMNS          162
#define IDM_INSERT_WORKSHEET        163
#define IDM_INSERT_CHART_SHEET      164
#define IDM_INSERT_CHART_OBJECT     165
#define IDM_INSERT_MACRO_SHEET      166
#define IDM_INSERT_FUNCTION         167
#define IDM_DEFINE_NAME             168
#define IDM_INSERT_COMMENT          169
#define IDM_ENTER_DATE              170
#define IDM_ENTER_TIME              171
#define IDM_CONTROL_FIRST           172
#define IDM_CONTROL_LAST            180
#define IDM_DRAWING_FIRST           181
#define IDM_DRAWING_LAST            184
#define IDM_AUTOSUM                 389
#define IDM_FORMAT_CELLS            390
#define IDM_ROW_HEIGHT              391
#define IDM_ROW_AUTOFIT             392
#define IDM_HIDE_ROWS               393
#define IDM_UNHIDE_ROWS             394
#define IDM_COLUMN_WIDTH            395
#define IDM_COLUMN_AUTOFIT          396
#define IDM_HIDE_COLUMNS            397
#define IDM_UNHIDE_COLUMNS          398
#define IDM_STANDARD_WIDTH          399
#define IDM_RENAME_SHEET            400
#define IDM_HIDE_SHEET              401
#define IDM_UNHIDE_SHEET            402
#define IDM_GRIDLINES               403
#define IDM_HEADERS                 404
#define IDM_ZOOM_FIRST              405
#define IDM_ZOOM_LAST               408
#define IDM_ZOOM_OTHER              409
#define IDM_PROTECT_SHEET           410
#define IDM_FORMULAS                411
#define IDM_SHEET_TAB_COLOR         412
#define IDM_VERTICAL_SCROLL_BAR     413
#define IDM_HORIZONTAL_SCROLL_BAR   414
#define IDM_SHEET_TABS              415
#define IDM_TOOLBAR                 416
#define IDM_FORMULA_BAR             417
#define IDM_STATUS_BAR              418
#define IDM_CONDITIONAL_FORMATTING  419
#define IDM_FREEZE_PANES            420
#define IDM_SORT                    421
#define IDM_AUTOFILTER              422
#define IDM_SHOW_ALL                423
#define IDM_ADVANCED_FILTER         424
#define IDM_DATA_FORM               425
#define IDM_DATA_VALIDATION         426
#define IDM_GOAL_SEEK               427
#define IDM_WINDOW_FIRST            430

// String table: general messages (1000-1099).
#define IDS_OUT_OF_MEMORY           1000
#define IDS_NO_ROOM_TO_INSERT       1001
#define IDS_APP_CAPTION             1002
#define IDS_DEVICE_NAME             1003

// String table: the Edit menu's undo word (1100) and the display names of the
// undo actions, one per UndoType in code order (1101-1152).
#define IDS_UNDO                    1100
#define IDS_UNDO_FIRST              1101
#define IDS_UNDO_LAST               1152

// String table: the toolbar's tooltips (1200-1209).
#define IDS_TIP_NEW                 1200
#define IDS_TIP_OPEN                1201
#define IDS_TIP_SAVE                1202
#define IDS_TIP_CUT                 1203
#define IDS_TIP_COPY                1204
#define IDS_TIP_PASTE               1205
#define IDS_TIP_UNDO                1206
#define IDS_TIP_AUTOSUM             1207
#define IDS_TIP_FUNCTION_WIZARD     1208

// String table: the formula bar and cell entry (5100-5109).
#define IDS_FORMULA_ERROR           5100
#define IDS_ARRAY_IN_MERGED_CELLS   5101
#define IDS_INVALID_VALUE_QUESTION  5102
#define IDS_INVALID_VALUE           5103

// String table: the status bar: the AutoCalc names, one per function in
// AutoCalcFunction order (5110-5116), and the End-mode word (5117).
#define IDS_AUTOCALC_FIRST          5110
#define IDS_AUTOCALC_LAST           5116
#define IDS_END_MODE                5117

// String table: the command guards (6000-6009).
#define IDS_CELL_PROTECTED          6000
#define IDS_ARRAY_PART_CHANGE       6001
#define IDS_MERGE_PART_CHANGE       6002

// String table: compound files (4100-4109).
#define IDS_OUTPUT_WRITE_FAILED     4100

// String table: workbook files (4110-4129).
#define IDS_WORKBOOK_NOT_FOUND      4110
#define IDS_PASSWORD_PROTECTED      4111
#define IDS_WORKBOOK_DAMAGED        4112
#define IDS_WORKBOOK_VERSION        4113
#define IDS_TOO_MANY_SHEETS         4114
#define IDS_ROWS_BEYOND_BIFF5       4115

// String table: texts an Excel 95 save writes inexactly (4116-4120): the
// message and the headings of its list.
#define IDS_INEXACT_TEXT            4116
#define IDS_INEXACT_CELLS           4117
#define IDS_INEXACT_MORE_CELLS      4118
#define IDS_INEXACT_SHEET_NAMES     4119
#define IDS_INEXACT_OTHER_TEXTS     4120

// String table: formatted empty cells that a load leaves out (4121).
#define IDS_BLANK_FORMATS_LEFT_OUT  4121

// String table: delimited text files (4150-4159).
#define IDS_INVALID_INPUT_DATA      4150

// String table: Save and Save As (4160-4179); the seven file-type descriptions
// of the Save As dialog in list order.
#define IDS_MULTIPLE_SHEETS         4160
#define IDS_CANNOT_OPEN_OUTPUT      4161
#define IDS_NAME_IN_USE             4162
#define IDS_NOT_A_CHART_SHEET       4163
#define IDS_NOT_SAVED               4164
#define IDS_SAVE_FILTER_FIRST       4170
#define IDS_SAVE_FILTER_LAST        4176

// String table: opening and closing workbooks (5030-5049); the six filter
// descriptions of the Open dialog in list order.
#define IDS_FILE_TYPE_UNKNOWN       5030
#define IDS_CANNOT_OPEN_INPUT       5031
#define IDS_SAVE_CHANGES            5032
#define IDS_OPEN_FILTER_FIRST       5040
#define IDS_OPEN_FILTER_LAST        5045

// String table: the item texts that the menus get when they open (5200-5229).
#define IDS_MENU_FORMAT_CELLS       5200
#define IDS_MENU_FORMAT_CHART       5201
#define IDS_MENU_FORMAT_DRAWING     5202
#define IDS_MENU_FORMAT_PICTURE     5203
#define IDS_MENU_FORMAT_CONTROL     5204
#define IDS_MENU_DELETE             5205
#define IDS_MENU_DELETE_DIALOG      5206
#define IDS_MENU_INSERT_CELLS       5207
#define IDS_MENU_INSERT_CELLS_DIALOG 5208
#define IDS_MENU_EDIT_COMMENT       5209
#define IDS_MENU_INSERT_COMMENT     5210
#define IDS_MENU_UNFREEZE_PANES     5211
#define IDS_MENU_FREEZE_PANES       5212
#define IDS_MENU_PROTECT            5213
#define IDS_MENU_UNPROTECT_PASSWORD 5214
#define IDS_MENU_UNPROTECT          5215

// String table: hyperlinks (5270-5279): the caption of a link that does not
// lead anywhere (the box's text is the link's own).
#define IDS_INVALID_LINK            5270

// The clipboard and Paste Special: the size refusals of a paste (7700-7709),
// dialog 770 with its controls 771-785, and the dialog's texts (7710-7729):
// its caption, then one per control from 771 to 785, then its two buttons.
#define IDS_PASTE_CAPTION           7700
#define IDS_NO_ROOM_TO_PASTE        7701
#define IDS_PASTE_SIZE_DIFFERENT    7702
#define IDD_PASTE_SPECIAL           770
#define IDC_PASTE_LABEL             771
#define IDC_PASTE_ALL               772
#define IDC_PASTE_FORMULAS          773
#define IDC_PASTE_VALUES            774
#define IDC_PASTE_FORMATS           775
#define IDC_PASTE_COMMENTS          776
#define IDC_PASTE_ALL_EXCEPT_BORDERS 777
#define IDC_PASTE_VALIDATION        778
#define IDC_OPERATION_LABEL         779
#define IDC_OPERATION_NONE          780
#define IDC_OPERATION_ADD           781
#define IDC_OPERATION_SUBTRACT      782
#define IDC_OPERATION_MULTIPLY      783
#define IDC_OPERATION_DIVIDE        784
#define IDC_SKIP_BLANKS             785
#define IDS_PASTE_SPECIAL_TITLE     7710
#define IDS_PASTE_SPECIAL_FIRST     7711
#define IDS_PASTE_SPECIAL_LAST      7725
#define IDS_PASTE_SPECIAL_OK        7726
#define IDS_PASTE_SPECIAL_CANCEL    7727

// Defined names, find and replace, Insert Function: the dialogs with their
// controls (fixed numbers) and their texts in the string table (6300-6379).
#define IDD_FIND_REPLACE            570
#define IDC_FIND_LABEL              571
#define IDC_FIND_EDIT               572
#define IDC_REPLACE_LABEL           573
#define IDC_REPLACE_EDIT            574
#define IDC_FIND_LOOK_IN_LABEL      575
#define IDC_FIND_LOOK_IN            576
#define IDC_FIND_ORDER_LABEL        577
#define IDC_FIND_ORDER              578
#define IDC_FIND_MATCH_CASE         579
#define IDC_FIND_WHOLE_CELL         580
#define IDC_FIND_REPLACE            581
#define IDC_FIND_REPLACE_ALL        582
#define IDD_INSERT_FUNCTION         620
#define IDC_FUNCTION_CATEGORY_LABEL 621
#define IDC_FUNCTION_NAME_LABEL     622
#define IDC_FUNCTION_CATEGORIES     623
#define IDC_FUNCTION_LIST           624
#define IDC_FUNCTION_SIGNATURE      625
#define IDD_DEFINE_NAME             760
#define IDC_NAME_LABEL              761
#define IDC_NAME_EDIT               762
#define IDC_NAME_LIST               763
#define IDC_NAME_REFERS_LABEL       764
#define IDC_NAME_REFERS_EDIT        765
#define IDC_NAME_ADD                766
#define IDC_NAME_DELETE             767
#define IDC_NAME_KEY_LABEL          768
#define IDC_NAME_KEY_EDIT           769
#define IDS_FIND_CAPTION            6300
#define IDS_FIND_WHAT               6301
#define IDS_FIND_REPLACE_WITH       6302
#define IDS_FIND_LOOK_IN            6303
#define IDS_FIND_SEARCH             6304
#define IDS_FIND_MATCH_CASE         6305
#define IDS_FIND_WHOLE_CELL         6306
#define IDS_FIND_NEXT               6307
#define IDS_FIND_CLOSE              6308
#define IDS_FIND_REPLACE_DIALOG_BUTTON 6309
#define IDS_FIND_REPLACE_BUTTON     6310
#define IDS_FIND_REPLACE_ALL        6311
#define IDS_FIND_NOTHING            6312
#define IDS_FIND_LOOK_IN_FIRST      6313
#define IDS_FIND_ORDER_FIRST        6316
#define IDS_DEFINE_NAME_CAPTION     6330
#define IDS_DEFINE_NAME_LABEL       6331
#define IDS_DEFINE_NAME_REFERS      6332
#define IDS_DEFINE_NAME_ADD         6333
#define IDS_DEFINE_NAME_DELETE      6334
#define IDS_DEFINE_NAME_KEY         6335
#define IDS_DEFINE_NAME_OK          6336
#define IDS_DEFINE_NAME_CANCEL      6337
#define IDS_INVALID_NAME            6338
#define IDS_FUNCTION_CAPTION        6350
#define IDS_FUNCTION_CATEGORY       6351
#define IDS_FUNCTION_NAME           6352
#define IDS_FUNCTION_OK             6353
#define IDS_FUNCTION_CANCEL         6354
#define IDS_FUNCTION_CATEGORY_FIRST 6360
#define IDS_FUNCTION_CATEGORY_LAST  6372

// Fill and series, and Go To: dialog 810 (Series) with its controls 811-825
// and its texts (8100-8119: the caption, the labels, buttons and list entries),
// dialog 590 (Go To) with its controls 591-592 and its texts (5900-5909).
#define IDD_FILL_SERIES             810
#define IDC_SERIES_DIRECTION_LABEL  811
#define IDC_SERIES_DIRECTION        812
#define IDC_SERIES_TYPE_LABEL       813
#define IDC_SERIES_LINEAR           814
#define IDC_SERIES_GROWTH           815
#define IDC_SERIES_DATE             816
#define IDC_SERIES_UNIT_LABEL       817
#define IDC_SERIES_DAY              818
#define IDC_SERIES_WEEKDAY          819
#define IDC_SERIES_MONTH            820
#define IDC_SERIES_YEAR             821
#define IDC_SERIES_STEP_LABEL       822
#define IDC_SERIES_STEP             823
#define IDC_SERIES_STOP_LABEL       824
#define IDC_SERIES_STOP             825
#define IDS_SERIES_CAPTION          8100
#define IDS_SERIES_DIRECTION        8101
#define IDS_SERIES_ROWS             8102
#define IDS_SERIES_COLUMNS          8103
#define IDS_SERIES_TYPE             8104
#define IDS_SERIES_LINEAR           8105
#define IDS_SERIES_GROWTH           8106
#define IDS_SERIES_DATE             8107
#define IDS_SERIES_UNIT             8108
#define IDS_SERIES_DAY              8109
#define IDS_SERIES_WEEKDAY          8110
#define IDS_SERIES_MONTH            8111
#define IDS_SERIES_YEAR             8112
#define IDS_SERIES_STEP             8113
#define IDS_SERIES_STOP             8114
#define IDS_SERIES_OK               8115
#define IDS_SERIES_CANCEL           8116
#define IDD_GO_TO                   590
#define IDC_GOTO_LABEL              591
#define IDC_GOTO_REFERENCE          592
#define IDS_GOTO_CAPTION            5900
#define IDS_GOTO_REFERENCE          5901
#define IDS_GOTO_OK                 5902
#define IDS_GOTO_CANCEL             5903

// Printing, the picker controls and the format previews (5280-5289): the
// failed-job message; the texts of the pickers' fields and lists and of the
// border exemplar's samples.
#define IDS_PRINT_FAILED            5280
#define IDS_PICKER_AUTOMATIC        5281
#define IDS_PICKER_NONE             5282
#define IDS_EXEMPLAR_SAMPLE         5283
#define IDS_FONT_PREVIEW_SAMPLE     5284

// Deleting and inserting cells, rows and columns (790-794, 7900-7919): the
// shared dialog of both forms, its texts, and the AutoFilter refusal.
#define IDD_INSERT_DELETE           790
#define IDC_SHIFT_ACROSS            791
#define IDC_SHIFT_ALONG             792
#define IDC_ENTIRE_ROWS             793
#define IDC_ENTIRE_COLUMNS          794
#define IDS_INSERT_CAPTION          7900
#define IDS_INSERT_SHIFT_RIGHT      7901
#define IDS_INSERT_SHIFT_DOWN       7902
#define IDS_DELETE_CAPTION          7903
#define IDS_DELETE_SHIFT_LEFT       7904
#define IDS_DELETE_SHIFT_UP         7905
#define IDS_ENTIRE_ROWS             7906
#define IDS_ENTIRE_COLUMNS          7907
#define IDS_INSERT_DELETE_OK        7908
#define IDS_INSERT_DELETE_CANCEL    7909
#define IDS_AUTOFILTER_COLUMNS      7910

// Sort, AutoFilter, advanced filter and the pop-up lists: dialog 600 (Sort)
// with its controls 601-614 and its texts (6010-6029).
#define IDD_SORT                    600
#define IDC_SORT_LABEL              601
#define IDC_SORT_ORIENTATION        602
#define IDC_SORT_KEY_LABEL          603
#define IDC_SORT_KEY_FIRST          604
#define IDC_SORT_ASCENDING_FIRST    607
#define IDC_SORT_DESCENDING_FIRST   610
#define IDC_SORT_HEADER             613
#define IDC_SORT_MATCH_CASE         614
#define IDS_SORT_CAPTION            6010
#define IDS_SORT_ROWS               6011
#define IDS_SORT_COLUMNS            6012
#define IDS_SORT_KEY_LABEL          6013
#define IDS_SORT_ASCENDING          6014
#define IDS_SORT_DESCENDING         6015
#define IDS_SORT_HEADER             6016
#define IDS_SORT_MATCH_CASE         6017
#define IDS_SORT_OK                 6018
#define IDS_SORT_CANCEL             6019
#define IDS_SORT_NO_KEY             6020
#define IDS_SORT_COLUMN             6021
#define IDS_SORT_COLUMN_BRACKETED   6022
#define IDS_SORT_ROW                6023
#define IDS_SORT_ROW_BRACKETED      6024
// Dialog 830 (Top 10) with its controls 831-835 and texts 8300-8309; dialog
// 840 (custom filter) with its controls 841-847 and texts 8400-8419 (the
// thirteen operator entries from 8405); the filter list's entries 8310-8314.
#define IDD_TOP_TEN_FILTER          830
#define IDC_TOP_TEN_LABEL           831
#define IDC_TOP_TEN_END             832
#define IDC_TOP_TEN_COUNT           833
#define IDC_TOP_TEN_SPIN            834
#define IDC_TOP_TEN_UNIT            835
#define IDS_TOP_TEN_CAPTION         8300
#define IDS_TOP_TEN_LABEL           8301
#define IDS_TOP_TEN_TOP             8302
#define IDS_TOP_TEN_BOTTOM          8303
#define IDS_TOP_TEN_ITEMS           8304
#define IDS_TOP_TEN_PERCENT         8305
#define IDS_FILTER_OK               8306
#define IDS_FILTER_CANCEL           8307
#define IDS_FILTER_LIST_ALL         8310
#define IDS_FILTER_LIST_TOP_TEN     8311
#define IDS_FILTER_LIST_CUSTOM      8312
#define IDS_FILTER_LIST_BLANKS      8313
#define IDS_FILTER_LIST_NON_BLANKS  8314
#define IDD_CUSTOM_FILTER           840
#define IDC_CUSTOM_FILTER_LABEL     841
#define IDC_CUSTOM_FILTER_OPERATOR1 842
#define IDC_CUSTOM_FILTER_VALUE1    843
#define IDC_CUSTOM_FILTER_AND       844
#define IDC_CUSTOM_FILTER_OR        845
#define IDC_CUSTOM_FILTER_OPERATOR2 846
#define IDC_CUSTOM_FILTER_VALUE2    847
#define IDS_CUSTOM_FILTER_CAPTION   8400
#define IDS_CUSTOM_FILTER_LABEL     8401
#define IDS_CUSTOM_FILTER_AND       8402
#define IDS_CUSTOM_FILTER_OR        8403
#define IDS_CUSTOM_FILTER_ENTRY_FIRST 8405
// Dialog 1140 (advanced filter) with its controls 1141-1150 and texts 11400-11409.
#define IDD_ADVANCED_FILTER         1140
#define IDC_ADVANCED_RESULT         1141
#define IDC_ADVANCED_IN_PLACE       1142
#define IDC_ADVANCED_COPY           1143
#define IDC_ADVANCED_LIST_LABEL     1144
#define IDC_ADVANCED_LIST           1145
#define IDC_ADVANCED_CRITERIA_LABEL 1146
#define IDC_ADVANCED_CRITERIA       1147
#define IDC_ADVANCED_COPY_LABEL     1148
#define IDC_ADVANCED_COPY_TO        1149
#define IDC_ADVANCED_UNIQUE         1150
#define IDS_ADVANCED_FILTER_CAPTION 11400
#define IDS_ADVANCED_RESULT         11401
#define IDS_ADVANCED_IN_PLACE       11402
#define IDS_ADVANCED_COPY           11403
#define IDS_ADVANCED_LIST_LABEL     11404
#define IDS_ADVANCED_CRITERIA_LABEL 11405
#define IDS_ADVANCED_COPY_LABEL     11406
#define IDS_ADVANCED_UNIQUE         11407
#define IDS_ADVANCED_BAD_REFERENCE  11408
// Dialog 950 (data form) with its controls 951-988 and texts 9500-9519.
#define IDD_DATA_FORM               950
#define IDC_DATA_FORM_COUNTER       951
#define IDC_DATA_FORM_NEW           952
#define IDC_DATA_FORM_DELETE        953
#define IDC_DATA_FORM_RESTORE       954
#define IDC_DATA_FORM_PREVIOUS      955
#define IDC_DATA_FORM_NEXT          956
#define IDC_DATA_FORM_CRITERIA      957
#define IDC_DATA_FORM_CLOSE         958
#define IDC_DATA_FORM_SCROLL        959
#define IDC_DATA_FORM_LABEL_FIRST   960
#define IDC_DATA_FORM_EDIT_FIRST    969
#define IDC_DATA_FORM_STATIC_FIRST  978
#define IDC_DATA_FORM_UP            987
#define IDC_DATA_FORM_DOWN          988
#define IDS_DATA_FORM_NEW           9500
#define IDS_DATA_FORM_DELETE        9501
#define IDS_DATA_FORM_CLEAR         9502
#define IDS_DATA_FORM_RESTORE       9503
#define IDS_DATA_FORM_PREVIOUS      9504
#define IDS_DATA_FORM_NEXT          9505
#define IDS_DATA_FORM_CRITERIA      9506
#define IDS_DATA_FORM_RECORDS       9507
#define IDS_DATA_FORM_CLOSE         9508
#define IDS_DATA_FORM_CONFIRM_DELETE 9509
#define IDS_DATA_FORM_UP            9510
#define IDS_DATA_FORM_DOWN          9511
// Row and column sizing (460-482, 4600-4619): the Row Height, Column Width and
// Standard Width dialogs with their label and edit, their texts and the two
// range refusals.
#define IDD_ROW_HEIGHT              460
#define IDC_ROW_HEIGHT_LABEL        461
#define IDC_ROW_HEIGHT_EDIT         462
#define IDD_COLUMN_WIDTH            470
#define IDC_COLUMN_WIDTH_LABEL      471
#define IDC_COLUMN_WIDTH_EDIT       472
#define IDD_STANDARD_WIDTH          480
#define IDC_STANDARD_WIDTH_LABEL    481
#define IDC_STANDARD_WIDTH_EDIT     482
#define IDS_ROW_HEIGHT_CAPTION      4600
#define IDS_ROW_HEIGHT_LABEL        4601
#define IDS_COLUMN_WIDTH_CAPTION    4602
#define IDS_COLUMN_WIDTH_LABEL      4603
#define IDS_STANDARD_WIDTH_CAPTION  4604
#define IDS_STANDARD_WIDTH_LABEL    4605
#define IDS_SIZING_OK               4606
#define IDS_SIZING_CANCEL           4607
#define IDS_ROW_HEIGHT_RANGE        4608
#define IDS_COLUMN_WIDTH_RANGE      4609

// Goal seek: dialog 1100 with its controls 1101-1106, the status dialog 1110
// with 1111-1116, and their texts and messages (11000-11029).
#define IDD_GOAL_SEEK               1100
#define IDC_GOAL_SET_CELL_LABEL     1101
#define IDC_GOAL_SET_CELL           1102
#define IDC_GOAL_TARGET_LABEL       1103
#define IDC_GOAL_TARGET             1104
#define IDC_GOAL_CHANGING_LABEL     1105
#define IDC_GOAL_CHANGING_CELL      1106
#define IDD_GOAL_SEEK_STATUS        1110
#define IDC_GOAL_STATUS_TITLE       1111
#define IDC_GOAL_STATUS_OUTCOME     1112
#define IDC_GOAL_STATUS_TARGET_LABEL 1113
#define IDC_GOAL_STATUS_TARGET      1114
#define IDC_GOAL_STATUS_RESULT_LABEL 1115
#define IDC_GOAL_STATUS_RESULT      1116
#define IDS_GOAL_SEEK_CAPTION       11000
#define IDS_GOAL_SET_CELL           11001
#define IDS_GOAL_TARGET             11002
#define IDS_GOAL_CHANGING_CELL      11003
#define IDS_GOAL_OK                 11004
#define IDS_GOAL_CANCEL             11005
#define IDS_GOAL_BAD_REFERENCE      11006
#define IDS_GOAL_ONE_CELL           11007
#define IDS_GOAL_NEEDS_FORMULA      11008
#define IDS_GOAL_NEEDS_NUMBER       11009
#define IDS_GOAL_BAD_VALUE          11010
#define IDS_GOAL_NEEDS_VALUE        11011
#define IDS_GOAL_STATUS_CAPTION     11012
#define IDS_GOAL_STATUS_TITLE       11013
#define IDS_GOAL_FOUND              11014
#define IDS_GOAL_NOT_FOUND          11015
#define IDS_GOAL_STATUS_TARGET      11016
#define IDS_GOAL_STATUS_RESULT      11017
#define IDS_GOAL_NO_EFFECT          11018
#define IDS_GOAL_NO_NUMBER          11019

// Chart Format: the sheet's pages 640, 660, 670, 680, 710 with their
// controls, the series sheet's pages 720, 730, 750, and their texts 12500-12599
#define IDD_CHART_TYPE_PAGE         640
#define IDC_CHART_TYPE_FIRST        641     // ten radio buttons, ChartType 0 to 9
#define IDC_CHART_TYPE_LAST         650
#define IDD_CHART_SERIES_PAGE       660
#define IDC_SERIES_LIST             661
#define IDC_SERIES_NEW              662
#define IDC_SERIES_EDIT             663
#define IDC_SERIES_DELETE           664
#define IDC_SERIES_VALUES_LABEL     665
#define IDC_SERIES_VALUES_TEXT      666
#define IDC_SERIES_CATEGORIES_LABEL 667
#define IDC_SERIES_CATEGORIES_TEXT  668
#define IDD_CHART_TITLES_PAGE       670
#define IDC_CHART_TITLE_LABEL       671
#define IDC_CHART_TITLE             672
#define IDC_CATEGORY_TITLE_LABEL    673
#define IDC_CATEGORY_TITLE          674
#define IDC_VALUE_TITLE_LABEL       675
#define IDC_VALUE_TITLE             676
#define IDD_CHART_AXES_PAGE         680
#define IDC_CATEGORY_AXIS_FIRST     681     // 681-691 the category axis, 692-702 the value axis
#define IDC_VALUE_AXIS_FIRST        692
#define IDD_CHART_LEGEND_PAGE       710
#define IDC_LEGEND_SHOWN            711
#define IDC_LEGEND_PLACEMENT_LABEL  712
#define IDC_LEGEND_POSITION_FIRST   713     // five radio buttons, positions 0 to 4
#define IDC_LEGEND_POSITION_LAST    717
#define IDD_SERIES_DATA_PAGE        720
#define IDC_SERIES_NAME_LABEL       721
#define IDC_SERIES_NAME             722
#define IDC_SERIES_Y_LABEL          723
#define IDC_SERIES_Y                724
#define IDC_SERIES_X_LABEL          725
#define IDC_SERIES_X                726
#define IDD_SERIES_PATTERNS_PAGE    730
#define IDC_SERIES_LINE_LABEL       731
#define IDC_SERIES_LINE_STYLE       732
#define IDC_SERIES_LINE_COLOUR_LABEL 733
#define IDC_SERIES_LINE_COLOUR      734
#define IDC_SERIES_MARKER_LABEL     735
#define IDC_SERIES_MARKER           736
#define IDC_SERIES_COLOUR1_LABEL    737
#define IDC_SERIES_COLOUR1          738
#define IDC_SERIES_COLOUR2_LABEL    739
#define IDC_SERIES_COLOUR2          740
#define IDD_SERIES_LABELS_PAGE      750
#define IDC_SERIES_LABEL_FIRST      751     // six radio buttons, the data-label choices
#define IDC_SERIES_LABEL_LAST       756
#define IDS_CHART_FORMAT_CAPTION    12500
#define IDS_CHART_PAGE_FIRST        12501   // 12501-12505 the five page titles
#define IDS_CHART_TYPE_FIRST        12510   // 12510-12519 the ten chart types
#define IDS_CHART_TITLE_LABEL       12520
#define IDS_X_VALUE_AXIS            12521
#define IDS_X_CATEGORY_AXIS         12522
#define IDS_Y_VALUE_AXIS            12523
#define IDS_AXIS_GRIDLINES          12524
#define IDS_AXIS_TICK_MARKS         12525
#define IDS_AXIS_TICK_LABELS        12526
#define IDS_AXIS_LOGARITHMIC        12527
#define IDS_AXIS_MINIMUM            12528
#define IDS_AXIS_MAXIMUM            12529
#define IDS_AXIS_MAJOR_UNIT         12530
#define IDS_AXIS_INVERTED           12531
#define IDS_AXIS_NO_STEP            12532
#define IDS_LEGEND_SHOWN            12533
#define IDS_LEGEND_PLACEMENT        12534
#define IDS_LEGEND_POSITION_FIRST   12535   // 12535-12539 the five positions
#define IDS_SERIES_NEW_BUTTON       12540
#define IDS_SERIES_EDIT_BUTTON      12541
#define IDS_SERIES_DELETE_BUTTON    12542
#define IDS_SERIES_Y_VALUES         12543
#define IDS_SERIES_X_VALUES         12544
#define IDS_SERIES_X_LABELS         12545
#define IDS_SERIES_DEFAULT_NAME     12546
#define IDS_SERIES_NEW_CAPTION      12547
#define IDS_SERIES_EDIT_CAPTION     12548
#define IDS_SERIES_PAGE_FIRST       12549   // 12549-12551 the series sheet's page titles
#define IDS_SERIES_NAME_LABEL       12552
#define IDS_SERIES_BAD_Y            12553
#define IDS_SERIES_BAD_X            12554
#define IDS_SERIES_LINE_LABEL       12555
#define IDS_SERIES_COLOUR_LABEL     12556
#define IDS_SERIES_MARKER_LABEL     12557
#define IDS_SERIES_AREA_LABEL       12558
#define IDS_SERIES_COLOUR1_LABEL    12559
#define IDS_SERIES_COLOUR2_LABEL    12560
#define IDS_SERIES_LABEL_FIRST      12561   // 12561-12566 the data-label choices

// Format Object: the pages 850-940 of the object sheet with their controls
// (page template + 1 ... as their ids), and their texts 12600-12699
#define IDD_CONTROL_TEXT_PAGE       850
#define IDC_OBJECT_TEXT_LABEL       851
#define IDC_OBJECT_TEXT             852
#define IDD_CHECK_BOX_PAGE          860
#define IDC_CHECK_TEXT_LABEL        861
#define IDC_CHECK_TEXT              862
#define IDC_CHECK_VALUE_LABEL       863
#define IDC_CHECK_UNCHECKED         864
#define IDC_CHECK_CHECKED           865
#define IDC_CHECK_MIXED             866
#define IDC_CHECK_LINK_LABEL        867
#define IDC_CHECK_LINK              868
#define IDD_LIST_BOX_PAGE           870
#define IDC_LIST_INPUT_LABEL        871
#define IDC_LIST_INPUT              872
#define IDC_LIST_LINK_LABEL         873
#define IDC_LIST_LINK               874
#define IDD_DROP_DOWN_PAGE          880
#define IDC_DROP_INPUT_LABEL        881
#define IDC_DROP_INPUT              882
#define IDC_DROP_LINK_LABEL         883
#define IDC_DROP_LINK               884
#define IDC_DROP_LINES_LABEL        885
#define IDC_DROP_LINES              886
#define IDD_SCROLL_BAR_PAGE         890
#define IDC_SCROLL_VALUE_LABEL      891
#define IDC_SCROLL_VALUE            892
#define IDC_SCROLL_MINIMUM_LABEL    893
#define IDC_SCROLL_MINIMUM          894
#define IDC_SCROLL_MAXIMUM_LABEL    895
#define IDC_SCROLL_MAXIMUM          896
#define IDC_SCROLL_INCREMENT_LABEL  897
#define IDC_SCROLL_INCREMENT        898
#define IDC_SCROLL_PAGE_LABEL       899
#define IDC_SCROLL_PAGE             900
#define IDC_SCROLL_LINK_LABEL       901
#define IDC_SCROLL_LINK             902
#define IDD_COLORS_LINES_PAGE       910
#define IDC_FILL_COLOUR_LABEL       912
#define IDC_FILL_COLOUR             913
#define IDC_LINE_COLOUR_LABEL       914
#define IDC_LINE_COLOUR             915
#define IDC_START_ARROW_LABEL       916
#define IDC_START_ARROW             917
#define IDC_END_ARROW_LABEL         918
#define IDC_END_ARROW               919
#define IDD_OBJECT_MACRO_PAGE       920
#define IDC_MACRO_REFERENCE_LABEL   921
#define IDC_MACRO_REFERENCE         922
#define IDD_OBJECT_PLACEMENT_PAGE   930
#define IDC_PLACEMENT_LABEL         931
#define IDC_PLACEMENT_MOVE_SIZE     932
#define IDC_PLACEMENT_MOVE          933
#define IDC_PLACEMENT_FIXED         934
#define IDD_SHAPE_TEXT_PAGE         940
#define IDS_DRAWING_FORMAT_CAPTION  12600
#define IDS_CONTROL_FORMAT_CAPTION  12601
#define IDS_PICTURE_FORMAT_CAPTION  12602
#define IDS_OBJECT_TEXT_TITLE       12603
#define IDS_OBJECT_FONT_TITLE       12604
#define IDS_COLORS_LINES_TITLE      12605
#define IDS_OBJECT_CONTROL_TITLE    12606
#define IDS_OBJECT_MACRO_TITLE      12607
#define IDS_OBJECT_PROPERTIES_TITLE 12608
#define IDS_OBJECT_TEXT_LABEL       12609
#define IDS_CHECK_VALUE_LABEL       12610
#define IDS_CHECK_UNCHECKED         12611
#define IDS_CHECK_CHECKED           12612
#define IDS_CHECK_MIXED             12613
#define IDS_CELL_LINK_LABEL         12614
#define IDS_INPUT_RANGE_LABEL       12615
#define IDS_DROP_LINES_LABEL        12616
#define IDS_SCROLL_VALUE_LABEL      12617
#define IDS_SCROLL_MINIMUM_LABEL    12618
#define IDS_SCROLL_MAXIMUM_LABEL    12619
#define IDS_SCROLL_INCREMENT_LABEL  12620
#define IDS_SCROLL_PAGE_LABEL       12621
#define IDS_FILL_COLOUR_LABEL       12622
#define IDS_LINE_COLOUR_LABEL       12623
#define IDS_START_ARROW_LABEL       12624
#define IDS_END_ARROW_LABEL         12625
#define IDS_MACRO_REFERENCE_LABEL   12626
#define IDS_PLACEMENT_LABEL         12627
#define IDS_PLACEMENT_MOVE_SIZE     12628
#define IDS_PLACEMENT_MOVE          12629
#define IDS_PLACEMENT_FIXED         12630
#define IDS_OBJECT_BAD_REFERENCE    12631
// Sheet commands: dialogs 560 (rename), 1050 (move or copy), 1070 (unhide)
// and 1090 (tab colour) with their controls, and their texts and the
// refusals of a new sheet name in the string table (10500-10529).
#define IDD_RENAME_SHEET            560
#define IDC_RENAME_SHEET_LABEL      561
#define IDC_RENAME_SHEET_EDIT       562
#define IDD_MOVE_COPY_SHEET         1050
#define IDC_MOVE_COPY_LABEL         1051
#define IDC_MOVE_COPY_BEFORE        1052
#define IDC_MOVE_COPY_LIST          1053
#define IDC_MOVE_COPY_COPY          1054
#define IDD_UNHIDE_SHEET            1070
#define IDC_UNHIDE_SHEET_LABEL      1071
#define IDC_UNHIDE_SHEET_LIST       1072
#define IDD_TAB_COLOUR              1090
#define IDC_TAB_COLOUR_LABEL        1091
#define IDC_TAB_COLOUR_PICKER       1092
#define IDS_SHEET_DIALOG_OK         10500
#define IDS_SHEET_DIALOG_CANCEL     10501
#define IDS_MOVE_COPY_CAPTION       10502
#define IDS_MOVE_COPY_LABEL         10503
#define IDS_MOVE_COPY_BEFORE        10504
#define IDS_MOVE_COPY_END           10505
#define IDS_MOVE_COPY_COPY          10506
#define IDS_RENAME_SHEET_CAPTION    10507
#define IDS_RENAME_SHEET_LABEL      10508
#define IDS_UNHIDE_SHEET_CAPTION    10509
#define IDS_UNHIDE_SHEET_LABEL      10510
#define IDS_TAB_COLOUR_CAPTION      10511
#define IDS_TAB_COLOUR_LABEL        10512
#define IDS_SHEET_NAME_LENGTH       10513
#define IDS_SHEET_NAME_CHARACTERS   10514
#define IDS_SHEET_NAME_UNIQUE       10515

// Data validation: the three pages 1000 (settings, controls 1001-1010), 1020
// (input message, 1021-1025) and 1030 (error alert, 1031-1038), and their
// texts, lists and messages (11100-11169).
#define IDD_VALIDATION_SETTINGS     1000
#define IDC_VALIDATION_TYPE_LABEL   1001
#define IDC_VALIDATION_TYPE         1002
#define IDC_VALIDATION_OP_LABEL     1003
#define IDC_VALIDATION_OP           1004
#define IDC_VALIDATION_VALUE1_LABEL 1005
#define IDC_VALIDATION_VALUE1       1006
#define IDC_VALIDATION_VALUE2_LABEL 1007
#define IDC_VALIDATION_VALUE2       1008
#define IDC_VALIDATION_IGNORE_BLANK 1009
#define IDC_VALIDATION_DROP_DOWN    1010
#define IDD_VALIDATION_INPUT        1020
#define IDC_VALIDATION_SHOW_INPUT   1021
#define IDC_VALIDATION_INPUT_TITLE_LABEL 1022
#define IDC_VALIDATION_INPUT_TITLE  1023
#define IDC_VALIDATION_INPUT_TEXT_LABEL 1024
#define IDC_VALIDATION_INPUT_TEXT   1025
#define IDD_VALIDATION_ERROR        1030
#define IDC_VALIDATION_SHOW_ERROR   1031
#define IDC_VALIDATION_STYLE_LABEL  1032
#define IDC_VALIDATION_STYLE        1033
#define IDC_VALIDATION_ERROR_TITLE_LABEL 1034
#define IDC_VALIDATION_ERROR_TITLE  1035
#define IDC_VALIDATION_ERROR_TEXT_LABEL 1036
#define IDC_VALIDATION_ERROR_TEXT   1037
#define IDC_VALIDATION_STYLE_ICON   1038
#define IDS_VALIDATION_CAPTION      11100
#define IDS_VALIDATION_SETTINGS     11101
#define IDS_VALIDATION_INPUT        11102
#define IDS_VALIDATION_ERROR        11103
#define IDS_VALIDATION_TYPE_FIRST   11104
#define IDS_VALIDATION_TYPE_LAST    11111
#define IDS_VALIDATION_OP_FIRST     11112
#define IDS_VALIDATION_OP_LAST      11119
#define IDS_VALIDATION_STYLE_FIRST  11120
#define IDS_VALIDATION_STYLE_LAST   11122
#define IDS_VALIDATION_TYPE_LABEL   11123
#define IDS_VALIDATION_OP_LABEL     11124
#define IDS_VALIDATION_IGNORE_BLANK 11125
#define IDS_VALIDATION_DROP_DOWN    11126
#define IDS_VALIDATION_MINIMUM      11127
#define IDS_VALIDATION_MAXIMUM      11128
#define IDS_VALIDATION_VALUE        11129
#define IDS_VALIDATION_SOURCE       11130
#define IDS_VALIDATION_START_DATE   11131
#define IDS_VALIDATION_END_DATE     11132
#define IDS_VALIDATION_DATE         11133
#define IDS_VALIDATION_START_TIME   11134
#define IDS_VALIDATION_END_TIME     11135
#define IDS_VALIDATION_TIME         11136
#define IDS_VALIDATION_LENGTH       11137
#define IDS_VALIDATION_FORMULA      11138
#define IDS_VALIDATION_SHOW_INPUT   11139
#define IDS_VALIDATION_TITLE        11140
#define IDS_VALIDATION_MESSAGE      11141
#define IDS_VALIDATION_SHOW_ERROR   11142
#define IDS_VALIDATION_STYLE        11143
#define IDS_VALIDATION_ERROR_MESSAGE 11144
#define IDS_VALIDATION_NEEDS_REFERENCE 11145
#define IDS_VALIDATION_NEEDS_FORMULA 11146
#define IDS_VALIDATION_NEEDS_NUMBER 11147
#define IDS_VALIDATION_SEVERAL_RULES 11148
// View, zoom and protection (630-632, 1120-1132, 6600-6619): the zoom dialog,
// the Protect Sheet and Unprotect Sheet dialogs with their labels and
// password edits, their texts and the two refusals.
#define IDD_ZOOM                    630
#define IDC_ZOOM_LABEL              631
#define IDC_ZOOM_EDIT               632
#define IDD_PROTECT_SHEET           1120
#define IDC_PROTECT_LABEL           1121
#define IDC_PROTECT_PASSWORD        1122
#define IDD_UNPROTECT_SHEET         1130
#define IDC_UNPROTECT_LABEL         1131
#define IDC_UNPROTECT_PASSWORD      1132
#define IDS_ZOOM_CAPTION            6600
#define IDS_ZOOM_LABEL              6601
#define IDS_PROTECT_CAPTION         6602
#define IDS_PROTECT_LABEL           6603
#define IDS_UNPROTECT_CAPTION       6604
#define IDS_UNPROTECT_LABEL         6605
#define IDS_VIEW_OK                 6606
#define IDS_VIEW_CANCEL             6607
#define IDS_ZOOM_RANGE              6608
#define IDS_WRONG_PASSWORD          6609

// Macros (9100-9109): the question at the load of a file that holds code,
// and the question when Esc is pressed while a macro runs.
#define IDS_MACRO_CONSENT_QUESTION  9100
#define IDS_MACRO_STOP_QUESTION     9101

// Macro dialogs and messages: the input dialog asking a macro's question, its
// controls and its texts.
#define IDD_MACRO_INPUT             800
#define IDC_MACRO_INPUT_PROMPT      801
#define IDC_MACRO_INPUT_ANSWER      802
#define IDS_MACRO_INPUT_TITLE       9102
#define IDS_MACRO_INPUT_OK          9103
#define IDS_MACRO_INPUT_CANCEL      9104

// The Format Cells sheet and its six pages: the page templates (490, 500, 510,
// 530, 540, 550) with their controls (fixed numbers), and the sheet's texts
// in the string table (4900-4989): the caption, the page titles, each page's
// labels, the list entries and the refusals.
#define IDD_NUMBER_PAGE             490
#define IDC_NUMBER_CATEGORY         491
#define IDC_NUMBER_DECIMALS_LABEL   492
#define IDC_NUMBER_CODE             493
#define IDC_NUMBER_FORMATS          494
#define IDC_NUMBER_DECIMALS         495
#define IDC_NUMBER_DECIMALS_SPIN    496
#define IDD_ALIGNMENT_PAGE          500
#define IDC_HORIZONTAL_LABEL        501
#define IDC_HORIZONTAL              502
#define IDC_VERTICAL_LABEL          503
#define IDC_VERTICAL                504
#define IDC_WRAP_TEXT               505
#define IDC_MERGE_CELLS             506
#define IDD_FONT_PAGE               510
#define IDC_FONT_FACE_LABEL         511
#define IDC_FONT_FACE               512
#define IDC_FONT_STYLE_LABEL        513
#define IDC_FONT_SIZE_LABEL         514
#define IDC_FONT_SIZE               515
#define IDC_FONT_COLOUR_LABEL       516
#define IDC_FONT_COLOUR             517
#define IDC_FONT_BOLD               518
#define IDC_FONT_ITALIC             519
#define IDC_FONT_UNDERLINE          520
#define IDC_FONT_STRIKE_OUT         521
#define IDC_FONT_PREVIEW_LABEL      522
#define IDC_FONT_PREVIEW            523
#define IDC_FONT_CLEAR              524
#define IDD_BORDER_PAGE             530
#define IDC_BORDER_EXEMPLAR         531
#define IDC_BORDER_STYLE_LABEL      532
#define IDC_BORDER_STYLE            533
#define IDC_BORDER_COLOUR_LABEL     534
#define IDC_BORDER_COLOUR           535
#define IDC_BORDER_CLEAR            536
#define IDD_PATTERNS_PAGE           540
#define IDC_PATTERNS_SHADING        541
#define IDC_PATTERN_LABEL           542
#define IDC_PATTERN                 543
#define IDC_BACKGROUND_LABEL        544
#define IDC_BACKGROUND              545
#define IDC_PATTERN_COLOUR_LABEL    546
#define IDC_PATTERN_COLOUR          547
#define IDC_PATTERNS_CLEAR          548
#define IDD_PROTECTION_PAGE         550
#define IDC_LOCKED                  551
#define IDC_FORMULA_HIDDEN          552
#define IDC_PROTECTION_NOTE         553
#define IDS_FORMAT_CELLS_CAPTION    4900
#define IDS_FORMAT_PAGE_FIRST       4901    // six titles, Number to Protection
#define IDS_NUMBER_CATEGORY_FIRST   4910    // eleven categories in list order
#define IDS_NUMBER_DECIMALS         4921
#define IDS_DECIMALS_REFUSED        4922
#define IDS_FORMAT_CODE_REFUSED     4923
#define IDS_HORIZONTAL              4930
#define IDS_VERTICAL                4931
#define IDS_WRAP_TEXT               4932
#define IDS_MERGE_CELLS             4933
#define IDS_HORIZONTAL_FIRST        4934    // eight alignments 0-7
#define IDS_VERTICAL_FIRST          4942    // five alignments 0-4
#define IDS_FONT_FACE               4950
#define IDS_FONT_STYLE              4951
#define IDS_FONT_SIZE               4952
#define IDS_FONT_COLOUR             4953
#define IDS_FONT_BOLD               4954
#define IDS_FONT_ITALIC             4955
#define IDS_FONT_UNDERLINE          4956
#define IDS_FONT_STRIKE_OUT         4957
#define IDS_FONT_PREVIEW            4958
#define IDS_FORMAT_CLEAR            4959
#define IDS_FONT_SIZE_REFUSED       4960
#define IDS_BORDER_STYLE            4965
#define IDS_BORDER_COLOUR           4966
#define IDS_PATTERNS_SHADING        4970
#define IDS_PATTERN                 4971
#define IDS_BACKGROUND              4972
#define IDS_PATTERN_COLOUR          4973
#define IDS_LOCKED                  4980
#define IDS_FORMULA_HIDDEN          4981
#define IDS_PROTECTION_NOTE         4982

// Conditional formatting: the condition page 1080 with its controls 1081-1088
// and the sheet's texts and message (11200-11219).
#define IDD_CONDITION_PAGE          1080
#define IDC_CONDITION_SLOT          1081
#define IDC_CONDITION_TYPE          1082
#define IDC_CONDITION_OP            1083
#define IDC_CONDITION_VALUE1        1084
#define IDC_CONDITION_AND           1085
#define IDC_CONDITION_VALUE2        1086
#define IDC_CONDITION_DELETE        1087
#define IDC_CONDITION_FORMAT        1088
#define IDS_CONDITION_CAPTION       11200
#define IDS_CONDITION_PAGE_FIRST    11201
#define IDS_CONDITION_PAGE_LAST     11203
#define IDS_CONDITION_TYPE_FIRST    11204
#define IDS_CONDITION_TYPE_LAST     11205
#define IDS_CONDITION_AND           11206
#define IDS_CONDITION_DELETE        11207
#define IDS_CONDITION_FORMAT        11208
#define IDS_CONDITION_NEEDS_BOTH    11209
