/*
 * Keeps the box field and the cells' rows in one vector, into which the grid and the list hold raw
 * pointers. Whatever resizes the vector must attach it again, since its storage may move.
 */
#include "intracellular/StateBlock.h"

void makeStateBlock(StateBlock& block, AgentList<Agent>* list, Boxes<Agent*>* boxes, int rowLength, size_t length,
                    int rows)
{
    size_t least = boxes->boxCount() + (size_t)rowLength * (rows > 0 ? rows : 0);
    block.values.assign(length > least ? length : least, 0.0);
    attachStateBlock(block, list, boxes, rowLength);
}

void attachStateBlock(StateBlock& block, AgentList<Agent>* list, Boxes<Agent*>* boxes, int rowLength)
{
    size_t field = boxes->boxCount();
    boxes->valuesPerBox = 1;
    boxes->values = block.values.data();
    list->stateCount = rowLength;
    list->state = block.values.data() + field;
    // Unsigned subtraction and division need both guards. An incomplete last row is not counted:
    // 100 values after the field at row length 18 make 5 rows.
    size_t rows = rowLength > 0 && block.values.size() > field ? (block.values.size() - field) / rowLength : 0;
    list->stateRows = (int)rows;
}

bool reserveStateRows(StateBlock& block, AgentList<Agent>* list, Boxes<Agent*>* boxes, int rows)
{
    if (list->stateCount <= 0 || rows <= list->stateRows)
        return false;
    // With 10 rows held, a request for 11 grows to 20 and one for 50 to 50.
    int doubled = 2 * list->stateRows;
    int wanted = rows > doubled ? rows : doubled;
    block.values.resize(boxes->boxCount() + (size_t)list->stateCount * wanted, 0.0);
    attachStateBlock(block, list, boxes, list->stateCount);
    return true;
}

void releaseStateBlock(StateBlock& block, AgentList<Agent>* list, Boxes<Agent*>* boxes)
{
    boxes->values = nullptr;
    boxes->valuesPerBox = 0;
    list->state = nullptr;
    list->stateCount = 0;
    list->stateRows = 0;
    // clear alone would keep the capacity.
    block.values.clear();
    block.values.shrink_to_fit();
}
