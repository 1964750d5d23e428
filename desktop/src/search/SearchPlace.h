#pragma once

namespace Quillfen::Trawl {

// Where a match was found. The numbers are stored, so they never change.
enum class SearchPlace : int {
    Name = 0,   // the object's name
    Column = 1, // a column name of a table or view
    Code = 2,   // a line of an object's code
};

}
