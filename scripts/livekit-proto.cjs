#!/usr/bin/env node
// Writes the room service's signalling messages as .proto text, read back from the message classes
// of its protocol package (the package ships generated code, not its schema). Only the types reachable
// from the signal request and response are written.
// Usage: livekit-proto.cjs <node_modules folder> <output .proto>
'use strict';
const path = require('path');
const fs = require('fs');

const [modules, out] = process.argv.slice(2);
if (!modules || !out) {
    console.error('usage: livekit-proto.cjs <node_modules> <out.proto>');
    process.exit(2);
}
const req = (name) => require(require.resolve(name, { paths: [modules] }));
const protocol = req('@livekit/protocol');
const { proto3 } = req('@bufbuild/protobuf');

const scalarNames = {
    1: 'double', 2: 'float', 3: 'int64', 4: 'uint64', 5: 'int32', 6: 'fixed64', 7: 'fixed32', 8: 'bool',
    9: 'string', 12: 'bytes', 13: 'uint32', 15: 'sfixed32', 16: 'sfixed64', 17: 'sint32', 18: 'sint64',
};
const wellKnown = {
    'google.protobuf.Timestamp': 'google/protobuf/timestamp.proto',
    'google.protobuf.Duration': 'google/protobuf/duration.proto',
    'google.protobuf.Empty': 'google/protobuf/empty.proto',
    'google.protobuf.Struct': 'google/protobuf/struct.proto',
    'google.protobuf.Value': 'google/protobuf/struct.proto',
    'google.protobuf.ListValue': 'google/protobuf/struct.proto',
};

const messages = new Map(); // typeName -> message type
const enums = new Map(); // typeName -> enum type
const imports = new Set();

function visitMessage(type) {
    if (type.typeName in wellKnown) {
        imports.add(wellKnown[type.typeName]);
        return;
    }
    if (!type.typeName.startsWith('livekit.'))
        throw new Error('unexpected package of ' + type.typeName);
    if (messages.has(type.typeName))
        return;
    messages.set(type.typeName, type);
    for (const f of type.fields.list())
        visitField(f.kind === 'map' ? f.V : f);
}
function visitField(f) {
    if (f.kind === 'message')
        visitMessage(f.T);
    else if (f.kind === 'enum' && !enums.has(f.T.typeName))
        enums.set(f.T.typeName, f.T);
}
visitMessage(protocol.SignalRequest);
visitMessage(protocol.SignalResponse);

// Names relative to the package; nesting follows the dotted names.
const local = (typeName) => typeName.slice('livekit.'.length);
const ref = (typeName) => (typeName in wellKnown ? '.' + typeName : '.' + typeName);
function typeOf(f) {
    if (f.kind === 'scalar')
        return scalarNames[f.T];
    if (f.kind === 'enum' || f.kind === 'message')
        return ref(f.T.typeName);
    throw new Error('unexpected field kind ' + f.kind);
}

const children = new Map(); // parent local name ('' for the package) -> [{kind, name}]
function addChild(full, kind) {
    const name = local(full);
    const dot = name.lastIndexOf('.');
    const parent = dot < 0 ? '' : name.slice(0, dot);
    if (!children.has(parent))
        children.set(parent, []);
    children.get(parent).push({ kind, name, short: name.slice(dot + 1) });
}
for (const name of [...messages.keys()].sort())
    addChild(name, 'message');
for (const name of [...enums.keys()].sort())
    addChild(name, 'enum');
// A nested type whose parent is not reachable still needs the parent as a namespace.
for (const parent of [...children.keys()]) {
    let p = parent;
    while (p && !messages.has('livekit.' + p)) {
        messages.set('livekit.' + p, null);
        addChild('livekit.' + p, 'message');
        const dot = p.lastIndexOf('.');
        p = dot < 0 ? '' : p.slice(0, dot);
    }
}

const lines = [];
function emitEnum(name, pad) {
    const type = proto3.getEnumType ? enums.get('livekit.' + name) : null;
    lines.push(`${pad}enum ${name.split('.').pop()} {`);
    const values = type.values;
    if (values.some((v, i) => values.findIndex((w) => w.no === v.no) !== i))
        lines.push(`${pad}  option allow_alias = true;`);
    for (const v of values)
        lines.push(`${pad}  ${v.name} = ${v.no};`);
    lines.push(`${pad}}`);
}
function emitField(f, pad) {
    if (f.kind === 'map') {
        const value = f.V.kind === 'scalar' ? scalarNames[f.V.T] : ref(f.V.T.typeName);
        lines.push(`${pad}map<${scalarNames[f.K]}, ${value}> ${f.name} = ${f.no};`);
        return;
    }
    const label = f.repeated ? 'repeated ' : f.opt ? 'optional ' : '';
    lines.push(`${pad}${label}${typeOf(f)} ${f.name} = ${f.no};`);
}
function emitMessage(name, pad) {
    const type = messages.get('livekit.' + name);
    lines.push(`${pad}message ${name.split('.').pop()} {`);
    emitChildren(name, pad + '  ');
    if (type) {
        const oneofs = new Map();
        for (const f of type.fields.list()) {
            if (f.oneof) {
                if (!oneofs.has(f.oneof.name)) {
                    oneofs.set(f.oneof.name, true);
                    lines.push(`${pad}  oneof ${f.oneof.name} {`);
                    for (const g of f.oneof.fields)
                        emitField(g, pad + '    ');
                    lines.push(`${pad}  }`);
                }
            } else {
                emitField(f, pad + '  ');
            }
        }
    }
    lines.push(`${pad}}`);
}
function emitChildren(parent, pad) {
    for (const child of children.get(parent) || []) {
        if (child.kind === 'enum')
            emitEnum(child.name, pad);
        else
            emitMessage(child.name, pad);
    }
}

const version = JSON.parse(fs.readFileSync(path.join(modules, '@livekit', 'protocol', 'package.json'))).version;
lines.push('// Generated from the room service protocol package ' + version + '; do not edit.');
lines.push('syntax = "proto3";');
lines.push('package livekit;');
for (const file of [...imports].sort())
    lines.push(`import "${file}";`);
emitChildren('', '');
const text = lines.join('\n') + '\n';
if (!fs.existsSync(out) || fs.readFileSync(out, 'utf8') !== text)
    fs.writeFileSync(out, text);
