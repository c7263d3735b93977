// Drawing the drawing model with Cairo: the pieces every Cairo picture of view-steps shares
// (the stage sheet, and any page that shows a stage's panels). Units are the layout's.
#pragma once

#include "sheet_layout.h"

#include <cairo.h>

#include <string>

// Sets the source colour, line width and dash of ink, scaled by the layout's unit.
void setInk(cairo_t* cr, Ink ink, const SheetLayout& layout);

// Draws s in DejaVu Sans at size with its baseline starting at (x, y).
void text(cairo_t* cr, double x, double y, double size, const std::string& s, bool bold = false);

// text with every byte that is not part of valid UTF-8 written as \xNN, so that Cairo
// draws it (a file name need not be UTF-8).
std::string validUtf8(const std::string& text);

// One panel of row: its frame and caption, then the drawing model's primitives, placed.
void drawPanel(cairo_t* cr, const SheetLayout& layout, const StageDrawing& stage, int row,
               SheetPanel panel);

// The legend's sample lines and names, down by shift units from where the layout puts them
// under the heading.
void drawLegend(cairo_t* cr, const SheetLayout& layout, double shift);

// The heading line, the legend and the drawing's notice, as the layout places them.
void drawHeading(cairo_t* cr, const SheetLayout& layout, const ViewDrawing& drawing,
                 const std::string& heading);

// The layout's rows first .. end - 1: each stage's title band and its three panels.
void drawRows(cairo_t* cr, const SheetLayout& layout, const ViewDrawing& drawing, size_t first,
              size_t end);

// A Cairo write function that appends to the std::string closure points to: a file kept
// in memory until it is whole.
cairo_status_t appendToBytes(void* closure, const unsigned char* data, unsigned int length);
