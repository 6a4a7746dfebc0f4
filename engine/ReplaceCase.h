// Replace case processing: a replacement with every word capitalized ("Replace
// Processing" 1), or given the case pattern of the text that was found (2).
//
// Words: separators are the characters below 38, ( ) * + , : ; < = > ? @ [ \ ] ^ `
// and 123-191; a word begins at its first letter after a separator. The other word
// characters (& ' - . / digits _) neither begin nor end one, so "3com" is one word
// beginning at c and "rock'n'roll" is one word. Case is tested and changed for every
// script, by the platform's one-to-one mapping (as the searchers fold).
#pragma once
#include "framework/LxString.h"

// In place over count characters: each word's first letter upper (upperFirst) or lower,
// its later letters upper (upperRest) or lower. Returns the number of words.
int CapitalizeWords(wchar_t* text, int count, int upperFirst, int upperRest);

// Gives replace the case pattern of the first two words of found: the first replace word
// follows found's first word, every later one found's second word (a first letter and a
// second letter each upper or lower). Returns the number of words of replace; 0, replace
// unchanged, when found's words contradict one another from the third word on.
int MatchFoundCase(const CString& found, CString& replace);
