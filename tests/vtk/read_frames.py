"""Reads a VTK time series the way ParaView would and reports what it finds.

usage: read_frames.py COLLECTION.pvd

The collection is parsed as XML; every data set it lists (each part at
each time, the way ParaView's collection reader takes them) is opened with
VTK's own vtkXMLPolyDataReader. For each data set the output is

    frame TIME PART FILE POINTS VERTS
    field NAME COMPONENTS TUPLES VALUE...
    array NAME COMPONENTS TUPLES SUM MIN MAX FIRST...
    points SUM_X SUM_Y SUM_Z

with one "array" line per point-data array (SUM over all its values in
order, FIRST the components of the first tuple). Any error or warning from VTK,
a data set that cannot be read, or a time whose parts are not numbered
0, 1, ... ends the script with status 1.
"""
import os
import sys
import xml.etree.ElementTree as ElementTree

import vtk


def fail(message):
    print("read_frames: " + message, file=sys.stderr)
    sys.exit(1)


def values_of(array):
    """All values of a VTK array, tuple after tuple, as Python floats."""
    count = array.GetNumberOfTuples() * array.GetNumberOfComponents()
    return [float(array.GetValue(k)) for k in range(count)]


def summary(values):
    """Sum (in order, in double precision), smallest and largest value."""
    total = 0.0
    for v in values:
        total += v
    return total, min(values, default=0.0), max(values, default=0.0)


def main():
    if len(sys.argv) != 2:
        fail("usage: read_frames.py COLLECTION.pvd")
    collection = sys.argv[1]
    folder = os.path.dirname(collection)
    # Errors and warnings go to a string instead of the terminal, so that
    # they can fail the check.
    messages = vtk.vtkStringOutputWindow()
    vtk.vtkOutputWindow.SetInstance(messages)

    root = ElementTree.parse(collection).getroot()
    if root.tag != "VTKFile" or root.get("type") != "Collection":
        fail(collection + " is not a VTK collection")
    datasets = root.findall("./Collection/DataSet")
    parts = {}
    for dataset in datasets:
        parts.setdefault(dataset.get("timestep"), []).append(int(dataset.get("part")))
    for time, numbers in parts.items():
        if sorted(numbers) != list(range(len(numbers))):
            fail("the parts at time %s are %s" % (time, numbers))
    for dataset in datasets:
        name = dataset.get("file")
        path = os.path.join(folder, name)
        if not os.path.isfile(path):
            fail("frame " + name + " is missing")
        reader = vtk.vtkXMLPolyDataReader()
        reader.SetFileName(path)
        reader.Update()
        if messages.GetOutput():
            fail("VTK reported while reading " + name + ": " + messages.GetOutput().strip())
        data = reader.GetOutput()
        print("frame %s %s %s %d %d" % (dataset.get("timestep"), dataset.get("part"), name,
                                        data.GetNumberOfPoints(), data.GetNumberOfVerts()))
        fields = data.GetFieldData()
        for k in range(fields.GetNumberOfArrays()):
            array = fields.GetArray(k)
            print("field %s %d %d %s" % (array.GetName(), array.GetNumberOfComponents(),
                                         array.GetNumberOfTuples(),
                                         " ".join("%.17g" % v for v in values_of(array))))
        points = data.GetPointData()
        for k in range(points.GetNumberOfArrays()):
            array = points.GetArray(k)
            values = values_of(array)
            first = values[:array.GetNumberOfComponents()]
            print("array %s %d %d %.17g %.17g %.17g" % ((array.GetName(), array.GetNumberOfComponents(),
                                                         array.GetNumberOfTuples()) + summary(values))
                  + "".join(" %.17g" % v for v in first))
        xyz = values_of(data.GetPoints().GetData()) if data.GetPoints() else []
        print("points %.17g %.17g %.17g" % tuple(summary(xyz[d::3])[0] for d in range(3)))

if __name__ == "__main__":
    main()
