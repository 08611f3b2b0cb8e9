#pragma once
// The 2-D scenarios' result files read back for plotting: the cylinder's
// "height.dat" (blocks of lines "time bin height pressure shiftX shiftY",
// separated by empty lines) and the monolayer's "state.dat" (lines of the
// time and the 18 caspase-8 species).
#include <string>
#include <vector>

struct HeightPoint {
    int bin;   // the bin 7 bin <= x < 7 (bin + 1)
    double height, pressure, shiftX, shiftY;
};

struct HeightBlock {
    int time = 0;                      // the block's label, hours
    std::vector<HeightPoint> points;   // bins rising
};

// False with a one-line `error` naming the file and line when it cannot be
// read, holds no block, or a line is not six numbers (a whole time and bin
// first, the time that of its block, the bins rising, the height finite).
bool readHeightBlocks(const std::string& path, std::vector<HeightBlock>& blocks, std::string& error);

struct StateLine {
    double t;                      // hours
    std::vector<double> species;   // 18 amounts
};

// False with a one-line `error` naming the file and line when it cannot be
// read, holds no line, or a line is not 19 finite numbers with the time
// rising.
bool readStateLines(const std::string& path, std::vector<StateLine>& lines, std::string& error);
