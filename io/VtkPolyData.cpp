#include "io/VtkPolyData.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "io/Base64.h"
#include "io/ResultFile.h"

namespace {

// The bytes are put together one by one, least significant first, so the
// file reads the same on any host.
void putUInt32(std::string& bytes, uint32_t value)
{
    char b[4];
    for (int k = 0; k < 4; k++)
        b[k] = (char)(value >> (8 * k) & 0xff);
    bytes.append(b, 4);
}

void putUInt64(std::string& bytes, uint64_t value)
{
    char b[8];
    for (int k = 0; k < 8; k++)
        b[k] = (char)(value >> (8 * k) & 0xff);
    bytes.append(b, 8);
}

void putInt32(std::string& bytes, int32_t value) { putUInt32(bytes, (uint32_t)value); }

void putFloat32(std::string& bytes, float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    putUInt32(bytes, bits);
}

void putFloat64(std::string& bytes, double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    putUInt64(bytes, bits);
}

struct DataArray {
    const char* name;
    const char* type;   // VTK's name of the value type
    int components;
    std::string bytes;  // the values, tuple after tuple
};

// <DataArray> with the values as base64 of (UInt64 byte count, values),
// one stream, as VTK's readers expect for uncompressed binary data.
void appendDataArray(std::string& xml, const DataArray& array, const char* extraAttributes = "")
{
    std::string block;
    block.reserve(8 + array.bytes.size());
    putUInt64(block, array.bytes.size());
    block += array.bytes;
    appendFormatted(xml, "<DataArray type=\"%s\" Name=\"%s\" NumberOfComponents=\"%i\"%s format=\"binary\">\n",
                    array.type, array.name, array.components, extraAttributes);
    appendBase64(xml, block);
    xml += "\n</DataArray>\n";
}

}  // namespace

std::string composePolyData(const AgentList<Agent>* list, double time, const ViewedModel& model)
{
    const int n = list->count;
    const bool withState = list->state != nullptr && list->stateCount > 0;
    DataArray points{"Points", "Float32", 3, {}};
    DataArray radius{"radius", "Float32", 1, {}}, type{"type", "Int32", 1, {}};
    DataArray pressure{"pressure", "Float32", 1, {}}, contacts{"contacts", "Int32", 1, {}};
    DataArray wnt{"wnt", "Float32", 1, {}};
    DataArray state{"state", "Float64", withState ? list->stateCount : 1, {}};
    DataArray connectivity{"connectivity", "Int32", 1, {}}, offsets{"offsets", "Int32", 1, {}};
    for (DataArray* array : {&points, &radius, &type, &pressure, &contacts, &wnt, &connectivity, &offsets})
        array->bytes.reserve((size_t)n * 4 * array->components);
    if (withState)
        state.bytes.reserve((size_t)n * 8 * list->stateCount);
    const WntGradient gradient = {model.wntmin, model.wntmax,
                                  model.knockouts ? (*model.knockouts)[WNTKnockout] : unaltered};
    for (int i = 0; i < n; i++) {
        const Agent* cell = list->agents[i];
        for (int d = 0; d < 3; d++)
            putFloat32(points.bytes, cell->position[d]);
        putFloat32(radius.bytes, cell->radius);
        putInt32(type.bytes, cell->type);
        putFloat32(pressure.bytes, cell->pressure);
        putInt32(contacts.bytes, cell->contacts);
        float level = wntLevel(gradient, cell);
        putFloat32(wnt.bytes, std::isfinite(level) ? level : NAN);
        if (withState) {
            bool hasRow = list->hasStateRowFor(i);
            for (int m = 0; m < list->stateCount; m++)
                putFloat64(state.bytes, hasRow ? list->state[(size_t)i * list->stateCount + m] : NAN);
        }
        // Vertex i is the one point i.
        putInt32(connectivity.bytes, i);
        putInt32(offsets.bytes, i + 1);
    }
    DataArray timeValue{"TimeValue", "Float64", 1, {}};
    putFloat64(timeValue.bytes, time);

    std::string xml;
    xml.reserve(((size_t)n * (12 + 20 + 8 + 8 * (withState ? list->stateCount : 0)) * 4) / 3 + 2048);
    xml += "<?xml version=\"1.0\"?>\n"
           "<VTKFile type=\"PolyData\" version=\"1.0\" byte_order=\"LittleEndian\" header_type=\"UInt64\">\n"
           "<PolyData>\n<FieldData>\n";
    appendDataArray(xml, timeValue, " NumberOfTuples=\"1\"");
    xml += "</FieldData>\n";
    appendFormatted(xml,
                    "<Piece NumberOfPoints=\"%i\" NumberOfVerts=\"%i\" NumberOfLines=\"0\" NumberOfStrips=\"0\" "
                    "NumberOfPolys=\"0\">\n",
                    n, n);
    xml += "<PointData Scalars=\"type\">\n";
    appendDataArray(xml, radius);
    appendDataArray(xml, type);
    appendDataArray(xml, pressure);
    appendDataArray(xml, contacts);
    appendDataArray(xml, wnt);
    if (withState)
        appendDataArray(xml, state);
    xml += "</PointData>\n<Points>\n";
    appendDataArray(xml, points);
    xml += "</Points>\n<Verts>\n";
    appendDataArray(xml, connectivity);
    appendDataArray(xml, offsets);
    xml += "</Verts>\n</Piece>\n</PolyData>\n</VTKFile>\n";
    return xml;
}
