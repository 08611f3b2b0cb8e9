#include "io/VtkPolyData.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include <zlib.h>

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

bool inPart(const Agent* cell, VtkPart part) { return (cell->type == SubstrateCell) == (part == VtkPart::Substrate); }

// VTK's zlib block compression (vtkZLibDataCompressor): the values are cut
// into blocks of vtkCompressionBlock bytes, each compressed on its own, and
// a header of UInt64 words goes before them: the number of blocks, the
// block size, the size of the last block when it is partial (0 when it is
// full) and the compressed size of each block. Inline, the header and the
// compressed blocks are base64-encoded one after the other, each on its
// own, as VTK's reader decodes them.
void appendCompressed(std::string& xml, const std::string& values)
{
    const size_t blocks = (values.size() + vtkCompressionBlock - 1) / vtkCompressionBlock;
    std::string header, compressed;
    putUInt64(header, blocks);
    putUInt64(header, vtkCompressionBlock);
    putUInt64(header, values.size() % vtkCompressionBlock);
    for (size_t b = 0; b < blocks; b++) {
        const size_t start = b * vtkCompressionBlock;
        const size_t length = values.size() - start < vtkCompressionBlock ? values.size() - start : vtkCompressionBlock;
        uLongf size = compressBound((uLong)length);
        const size_t at = compressed.size();
        compressed.resize(at + size);
        if (compress2(reinterpret_cast<Bytef*>(&compressed[at]), &size,
                      reinterpret_cast<const Bytef*>(values.data() + start), (uLong)length,
                      vtkCompressionLevel) != Z_OK)
            throw std::bad_alloc();   // only a lack of memory can make it fail: the buffer is large enough
        compressed.resize(at + size);
        putUInt64(header, size);
    }
    appendBase64(xml, header);
    appendBase64(xml, compressed);
}

// <DataArray> with its values compressed, inline.
void appendDataArray(std::string& xml, const char* name, const char* type, int components, const std::string& values,
                     const char* extraAttributes = "")
{
    appendFormatted(xml, "<DataArray type=\"%s\" Name=\"%s\" NumberOfComponents=\"%i\"%s format=\"binary\">\n", type,
                    name, components, extraAttributes);
    appendCompressed(xml, values);
    xml += "\n</DataArray>\n";
}

}   // namespace

bool PolyDataArrays::operator==(const PolyDataArrays& o) const
{
    // The values are compared as bytes: a non-number equals itself.
    return points == o.points && stateComponents == o.stateComponents && positions == o.positions &&
           radius == o.radius && type == o.type && pressure == o.pressure && contacts == o.contacts && wnt == o.wnt &&
           state == o.state;
}

PolyDataArrays collectPolyData(const AgentList<Agent>* list, VtkPart part, const ViewedModel& model)
{
    const WntGradient gradient = {model.wntmin, model.wntmax,
                                  model.knockouts ? (*model.knockouts)[WNTKnockout] : unaltered};
    PolyDataArrays a;
    const bool withState = list->state != nullptr && list->stateCount > 0;
    a.stateComponents = withState ? list->stateCount : 0;
    int n = 0;
    for (int i = 0; i < list->count; i++)
        n += inPart(list->agents[i], part);
    a.points = n;
    a.positions.reserve((size_t)n * 12);
    for (std::string* array : {&a.radius, &a.type, &a.pressure, &a.contacts, &a.wnt})
        array->reserve((size_t)n * 4);
    a.state.reserve((size_t)n * 8 * a.stateComponents);
    for (int i = 0; i < list->count; i++) {
        const Agent* cell = list->agents[i];
        if (!inPart(cell, part))
            continue;
        for (int d = 0; d < 3; d++)
            putFloat32(a.positions, cell->position[d]);
        putFloat32(a.radius, cell->radius);
        putInt32(a.type, cell->type);
        putFloat32(a.pressure, cell->pressure);
        putInt32(a.contacts, cell->contacts);
        float level = wntLevel(gradient, cell);
        putFloat32(a.wnt, std::isfinite(level) ? level : NAN);
        if (withState) {
            bool hasRow = list->hasStateRowFor(i);
            for (int m = 0; m < list->stateCount; m++)
                putFloat64(a.state, hasRow ? list->state[(size_t)i * list->stateCount + m] : NAN);
        }
    }
    return a;
}

std::string composePolyData(const PolyDataArrays& a, std::optional<double> time)
{
    const int n = a.points;
    // Vertex k is the one point k.
    std::string connectivity, offsets;
    connectivity.reserve((size_t)n * 4);
    offsets.reserve((size_t)n * 4);
    for (int k = 0; k < n; k++) {
        putInt32(connectivity, k);
        putInt32(offsets, k + 1);
    }

    std::string xml;
    xml.reserve(((a.positions.size() + 5 * a.radius.size() + a.state.size() + 2 * connectivity.size()) * 4) / 3 / 2 +
                2048);
    xml +=
        "<?xml version=\"1.0\"?>\n"
        "<VTKFile type=\"PolyData\" version=\"1.0\" byte_order=\"LittleEndian\" header_type=\"UInt64\" "
        "compressor=\"vtkZLibDataCompressor\">\n"
        "<PolyData>\n";
    if (time) {
        std::string timeValue;
        putFloat64(timeValue, *time);
        xml += "<FieldData>\n";
        appendDataArray(xml, "TimeValue", "Float64", 1, timeValue, " NumberOfTuples=\"1\"");
        xml += "</FieldData>\n";
    }
    appendFormatted(xml,
                    "<Piece NumberOfPoints=\"%i\" NumberOfVerts=\"%i\" NumberOfLines=\"0\" NumberOfStrips=\"0\" "
                    "NumberOfPolys=\"0\">\n",
                    n, n);
    xml += "<PointData Scalars=\"type\">\n";
    appendDataArray(xml, "radius", "Float32", 1, a.radius);
    appendDataArray(xml, "type", "Int32", 1, a.type);
    appendDataArray(xml, "pressure", "Float32", 1, a.pressure);
    appendDataArray(xml, "contacts", "Int32", 1, a.contacts);
    appendDataArray(xml, "wnt", "Float32", 1, a.wnt);
    if (a.stateComponents > 0)
        appendDataArray(xml, "state", "Float64", a.stateComponents, a.state);
    xml += "</PointData>\n<Points>\n";
    appendDataArray(xml, "Points", "Float32", 3, a.positions);
    xml += "</Points>\n<Verts>\n";
    appendDataArray(xml, "connectivity", "Int32", 1, connectivity);
    appendDataArray(xml, "offsets", "Int32", 1, offsets);
    xml += "</Verts>\n</Piece>\n</PolyData>\n</VTKFile>\n";
    return xml;
}

std::string composePolyData(const AgentList<Agent>* list, VtkPart part, double time, const ViewedModel& model)
{
    return composePolyData(collectPolyData(list, part, model), time);
}
