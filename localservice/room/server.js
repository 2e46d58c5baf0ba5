'use strict';
// Local room service: a small selective forwarding unit for tests and development runs. It speaks the
// room service's signalling protocol (protobuf over a WebSocket at /rtc) and forwards RTP between the
// participants of a room without decoding it: one publisher and one subscriber peer connection per
// participant, on loopback only.
//
// Environment: TALVIK_ROOM_PORT (default 7880), TALVIK_ROOM_API_KEY, TALVIK_ROOM_API_SECRET;
// TALVIK_ROOM_ANSWERED_OFFERS (tests only) leaves every publisher offer after that many unanswered.
// Secrets and tokens are never logged.

const http = require('http');
const crypto = require('crypto');
const { WebSocketServer } = require('ws');
const lk = require('@livekit/protocol');
const werift = require('werift');

const port = Number(process.env.TALVIK_ROOM_PORT || 7880);
const apiKey = process.env.TALVIK_ROOM_API_KEY || '';
const apiSecret = process.env.TALVIK_ROOM_API_SECRET || '';
if (!apiKey || !apiSecret) {
    console.error('[room] TALVIK_ROOM_API_KEY and TALVIK_ROOM_API_SECRET are required');
    process.exit(2);
}
const log = (...args) => console.log('[room]', ...args);
// Tests of a service that stops answering: only this many publisher offers of each participant are answered.
const answeredOffers = process.env.TALVIK_ROOM_ANSWERED_OFFERS ? Number(process.env.TALVIK_ROOM_ANSWERED_OFFERS) : -1;
const debug = process.env.TALVIK_ROOM_DEBUG === '1' ? log : () => {};

// ---- access tokens (JWT, HS256) ----

function b64urlDecode(text) {
    return Buffer.from(text.replace(/-/g, '+').replace(/_/g, '/'), 'base64');
}

// Returns the claims of a valid token or throws an Error whose message is the refusal text.
function verifyToken(token, wantedRoom, admin = false) {
    const parts = String(token || '').split('.');
    if (parts.length !== 3)
        throw new Error('invalid token: malformed');
    let header;
    let claims;
    try {
        header = JSON.parse(b64urlDecode(parts[0]).toString('utf8'));
        claims = JSON.parse(b64urlDecode(parts[1]).toString('utf8'));
    } catch {
        throw new Error('invalid token: malformed');
    }
    if (header.alg !== 'HS256')
        throw new Error('invalid token: unsupported algorithm');
    const expected = crypto.createHmac('sha256', apiSecret).update(parts[0] + '.' + parts[1]).digest();
    const given = b64urlDecode(parts[2]);
    if (given.length !== expected.length || !crypto.timingSafeEqual(given, expected))
        throw new Error('invalid token: signature is invalid');
    const now = Math.floor(Date.now() / 1000);
    if (claims.iss !== apiKey)
        throw new Error('invalid token: unknown API key');
    if (typeof claims.exp === 'number' && claims.exp < now)
        throw new Error('invalid token: token has expired');
    if (typeof claims.nbf === 'number' && claims.nbf > now + 5)
        throw new Error('invalid token: token is not valid yet');
    const video = claims.video || {};
    claims.video = video;
    if (admin)
        return claims;
    if (!video.roomJoin || !video.room)
        throw new Error('permissions denied: no room join grant');
    if (wantedRoom && wantedRoom !== video.room)
        throw new Error('permissions denied: token is for another room');
    if (!claims.sub)
        throw new Error('invalid token: no identity');
    return claims;
}

// ---- rooms ----

// The WebRTC stack falls back to a public STUN server when given none; this service never leaves
// loopback, so its connections get no STUN server at all (which also saves the gathering time-out).
const restartIce = werift.Connection.prototype.restart;
werift.Connection.prototype.restart = function (...args) {
    this.stunServer = undefined;
    this.turnServer = undefined;
    return restartIce.apply(this, args);
};

let nextId = 1;
const newSid = (prefix) => `${prefix}_${(nextId++).toString(36)}${crypto.randomBytes(4).toString('hex')}`;
const rooms = new Map(); // name -> Room

const peerConfig = () => ({
    iceServers: [],
    iceUseIpv6: false,
    iceAdditionalHostAddresses: ['127.0.0.1'],
    codecs: {
        audio: [new werift.RTCRtpCodecParameters({ mimeType: 'audio/opus', clockRate: 48000, channels: 2 })],
        video: [
            new werift.RTCRtpCodecParameters({
                mimeType: 'video/VP8',
                clockRate: 90000,
                rtcpFeedback: [{ type: 'nack' }, { type: 'nack', parameter: 'pli' }],
            }),
        ],
    },
});

// Loopback only: candidates on other addresses are never offered to the client.
const loopbackCandidate = (line) => / 127\.0\.0\.1 /.test(line);
function loopbackSdp(sdp) {
    return sdp
        .split('\r\n')
        .filter((line) => !line.startsWith('a=candidate:') || loopbackCandidate(line))
        .join('\r\n');
}

// mid -> stream id, from "a=msid:<stream> <track>" or "a=ssrc:<n> msid:<stream> <track>" of each m-section.
function streamsByMid(sdp) {
    const result = new Map();
    for (const section of sdp.split(/\r?\nm=/).slice(1)) {
        const mid = /\na=mid:(\S+)/.exec(section);
        const msid = /\na=msid:(\S+)/.exec(section) || /\na=ssrc:\d+ msid:(\S+)/.exec(section);
        if (mid && msid)
            result.set(mid[1], msid[1]);
    }
    return result;
}

// mid -> direction attribute of each m-section (a port of 0 reads as inactive).
function directionsByMid(sdp) {
    const result = new Map();
    for (const section of sdp.split(/\r?\nm=/).slice(1)) {
        const mid = /\na=mid:(\S+)/.exec(section);
        const direction = /\na=(sendrecv|sendonly|recvonly|inactive)/.exec(section);
        if (mid)
            result.set(mid[1], /^\w+ 0 /.test(section) ? 'inactive' : direction ? direction[1] : 'sendrecv');
    }
    return result;
}

// werift recycles an inactive transceiver's m-section for the next transceiver it adds. On the publisher
// connection that lost the client's stopped m-section, which its offer keeps under its own mid: the answer to
// a track published after one was stopped failed ("Transceiver with mid=video1 not found") and the track never
// went out. On the subscriber connection the client's webrtcbin does not take a recycled m-section for a new
// track (it adds no pad for it), so the forward stayed dark. Neither connection recycles: stopped m-sections
// stay where they are and new ones go after them.
function keepStoppedSections(pc) {
    const manager = pc.transceiverManager;
    const add = manager.addTransceiver.bind(manager);
    manager.addTransceiver = (...args) => {
        const stopped = manager.getTransceivers().filter((t) => t.currentDirection === 'inactive');
        for (const t of stopped)
            t.setCurrentDirection('stopped');
        try {
            return add(...args);
        } finally {
            for (const t of stopped)
                t.setCurrentDirection('inactive');
        }
    };
}

class Room {
    constructor(name) {
        this.name = name;
        this.sid = newSid('RM');
        this.participants = new Map(); // sid -> Participant
        this.createdAt = Math.floor(Date.now() / 1000);
    }
    info() {
        return new lk.Room({
            sid: this.sid,
            name: this.name,
            creationTime: BigInt(this.createdAt),
            numParticipants: this.participants.size,
        });
    }
    others(p) {
        return [...this.participants.values()].filter((o) => o !== p);
    }
    broadcastUpdate(p, except) {
        for (const o of this.participants.values())
            if (o !== except)
                o.send({ case: 'update', value: new lk.ParticipantUpdate({ participants: [p.info()] }) });
    }
}

class Participant {
    constructor(room, ws, claims) {
        this.room = room;
        this.ws = ws;
        this.sid = newSid('PA');
        this.identity = String(claims.sub);
        this.name = String(claims.name || '');
        this.metadata = String(claims.metadata || '');
        this.joinedAt = Math.floor(Date.now() / 1000);
        this.state = lk.ParticipantInfo_State.JOINED;
        this.tracks = new Map(); // track sid -> {info, cid, mid, remoteTrack, forwards: Map(subscriberSid -> forward)}
        this.pendingByCid = new Map(); // cid -> TrackInfo awaiting its media
        this.streamByMid = new Map(); // publisher mid -> stream id of its msid
        this.publisher = null;
        this.subscriber = null;
        this.subscriberBusy = false;
        this.subscriberAgain = false;
        this.audioPackets = 0;
        this.speaking = false;
        this.closed = false;
    }
    info() {
        return new lk.ParticipantInfo({
            sid: this.sid,
            identity: this.identity,
            name: this.name,
            metadata: this.metadata,
            state: this.state,
            joinedAt: BigInt(this.joinedAt),
            tracks: [...this.tracks.values()].filter((t) => t.published).map((t) => t.info),
            permission: new lk.ParticipantPermission({ canSubscribe: true, canPublish: true, canPublishData: true }),
        });
    }
    send(message) {
        if (this.closed || this.ws.readyState !== 1)
            return;
        this.ws.send(new lk.SignalResponse({ message }).toBinary());
    }

    start() {
        this.publisher = new werift.RTCPeerConnection(peerConfig());
        this.subscriber = new werift.RTCPeerConnection(peerConfig());
        for (const [pc, target] of [
            [this.publisher, lk.SignalTarget.PUBLISHER],
            [this.subscriber, lk.SignalTarget.SUBSCRIBER],
        ]) {
            pc.onIceCandidate.subscribe((candidate) => {
                if (!candidate || !loopbackCandidate(candidate.candidate + ' '))
                    return;
                const init = { candidate: candidate.candidate, sdpMid: candidate.sdpMid, sdpMLineIndex: candidate.sdpMLineIndex };
                this.send({ case: 'trickle', value: new lk.TrickleRequest({ candidateInit: JSON.stringify(init), target }) });
            });
        }
        this.publisher.ontrack = ({ track, transceiver }) => this.onPublisherTrack(track, transceiver);
        keepStoppedSections(this.publisher);
        keepStoppedSections(this.subscriber);
    }

    onPublisherTrack(track, transceiver) {
        {
            // Every renegotiation announces the tracks already flowing again: a known m-section is no new track
            // (taken for the one pending track, a camera would play as the screen published after it).
            for (const known of this.tracks.values())
                if (known.mid === transceiver.mid)
                    return;
            let cid = transceiver.receiver.remoteStreamId || this.streamByMid.get(transceiver.mid) || '';
            debug('track from publisher, stream', cid);
            if (!cid) {
                // No stream id to go by: the one pending track of this kind.
                const kind = track.kind === 'audio' ? lk.TrackType.AUDIO : lk.TrackType.VIDEO;
                const candidates = [...this.pendingByCid.entries()].filter(([, i]) => i.type === kind);
                if (candidates.length === 1)
                    cid = candidates[0][0];
            }
            const info = this.pendingByCid.get(cid);
            if (!info) {
                log('media without a published track; ignored');
                return;
            }
            this.pendingByCid.delete(cid);
            const entry = { info, cid, mid: transceiver.mid, transceiver, track, published: true, forwards: new Map() };
            this.tracks.set(info.sid, entry);
            track.onReceiveRtp.subscribe((rtp) => {
                // A muted track reaches nobody and does not count as speech, whatever its sender still sends.
                if (entry.info.muted)
                    return;
                if (entry.info.type === lk.TrackType.AUDIO)
                    this.audioPackets++;
                for (const forward of entry.forwards.values())
                    if (forward.active && forward.negotiated)
                        forward.sender.sendRtp(rtp).catch(() => {});
            });
            this.room.broadcastUpdate(this);
            this.send({ case: 'update', value: new lk.ParticipantUpdate({ participants: [this.info()] }) });
            for (const other of this.room.others(this))
                other.subscribeTo(this, entry);
        }
    }

    // Adds a forward of a track of `source` to this participant's subscriber connection.
    subscribeTo(source, entry) {
        if (entry.forwards.has(this.sid) || this.closed)
            return;
        const kind = entry.info.type === lk.TrackType.AUDIO ? 'audio' : 'video';
        const transceiver = this.subscriber.addTransceiver(kind, { direction: 'sendonly' });
        transceiver.sender.streamId = `${source.sid}|${entry.info.sid}`;
        transceiver.sender.trackId = entry.info.sid;
        // Forwarded once the subscriber took the offer that carries it: packets that reach its webrtcbin before its
        // m-section does find no receiver there, and it never adds the track's pad (a second video stayed dark).
        const forward = { sender: transceiver.sender, transceiver, active: true, negotiated: false, subscriber: this };
        entry.forwards.set(this.sid, forward);
        if (kind === 'video') {
            // A new subscriber needs a key frame to start decoding.
            transceiver.sender.onRtcp?.subscribe?.((packet) => {
                if (packet.type === 206 && entry.track)
                    source.publisher.connectionState === 'connected' && entry.transceiver.receiver.sendRtcpPLI(entry.track.ssrc);
            });
        }
        this.negotiateSubscriber();
    }

    dropForward(entry) {
        const forward = entry.forwards.get(this.sid);
        if (!forward)
            return;
        entry.forwards.delete(this.sid);
        try {
            this.subscriber.removeTrack(forward.sender);
        } catch {
            forward.transceiver.setDirection?.('inactive');
        }
        this.negotiateSubscriber();
    }

    async negotiateSubscriber() {
        if (this.closed)
            return;
        if (this.subscriberBusy) {
            this.subscriberAgain = true;
            return;
        }
        this.subscriberBusy = true;
        this.offeredForwards = this.forwardsToMe();
        try {
            const offer = await this.subscriber.createOffer();
            await this.subscriber.setLocalDescription(offer);
            const sdp = loopbackSdp(this.subscriber.localDescription.sdp);
            debug('subscriber offer', sdp);
            this.send({ case: 'offer', value: new lk.SessionDescription({ type: 'offer', sdp }) });
        } catch (error) {
            log('subscriber offer failed:', String(error && error.message));
            this.subscriberBusy = false;
        }
    }

    // The forwards of the others' tracks to this participant.
    forwardsToMe() {
        const forwards = [];
        for (const other of this.room.others(this))
            for (const entry of other.tracks.values()) {
                const forward = entry.forwards.get(this.sid);
                if (forward)
                    forwards.push(forward);
            }
        return forwards;
    }

    async onSubscriberAnswer(sdp) {
        debug('subscriber answer', sdp);
        try {
            await this.subscriber.setRemoteDescription({ type: 'answer', sdp });
            for (const forward of this.offeredForwards || [])
                forward.negotiated = true;
        } catch (error) {
            log('subscriber answer refused:', String(error && error.message));
        }
        this.subscriberBusy = false;
        // A key frame for every video forward, so a fresh decoder starts at once.
        for (const other of this.room.others(this))
            for (const entry of other.tracks.values())
                if (entry.forwards.has(this.sid) && entry.info.type === lk.TrackType.VIDEO && entry.track)
                    try {
                        entry.transceiver.receiver.sendRtcpPLI(entry.track.ssrc);
                    } catch {}
        if (this.subscriberAgain) {
            this.subscriberAgain = false;
            this.negotiateSubscriber();
        }
    }

    async onPublisherOffer(sdp) {
        debug('publisher offer', sdp);
        this.offers = (this.offers || 0) + 1;
        if (answeredOffers >= 0 && this.offers > answeredOffers) {
            log('publisher offer left unanswered');
            return;
        }
        for (const [mid, stream] of streamsByMid(sdp))
            this.streamByMid.set(mid, stream);
        await this.publisher.setRemoteDescription({ type: 'offer', sdp });
        const answer = await this.publisher.createAnswer();
        await this.publisher.setLocalDescription(answer);
        this.send({
            case: 'answer',
            value: new lk.SessionDescription({ type: 'answer', sdp: loopbackSdp(this.publisher.localDescription.sdp) }),
        });
        // m-sections the client stopped sending on are unpublished tracks.
        const directions = directionsByMid(sdp);
        for (const entry of [...this.tracks.values()]) {
            const direction = directions.get(entry.mid);
            if (direction === 'inactive' || direction === 'recvonly')
                this.unpublish(entry);
        }
    }

    unpublish(entry) {
        if (!this.tracks.has(entry.info.sid))
            return;
        this.tracks.delete(entry.info.sid);
        for (const other of this.room.others(this))
            other.dropForward(entry);
        this.room.broadcastUpdate(this);
        this.send({ case: 'trackUnpublished', value: new lk.TrackUnpublishedResponse({ trackSid: entry.info.sid }) });
    }

    onAddTrack(request) {
        const info = new lk.TrackInfo({
            sid: newSid('TR'),
            type: request.type,
            name: request.name,
            source: request.source,
            muted: request.muted,
            width: request.width,
            height: request.height,
            mimeType: request.type === lk.TrackType.AUDIO ? 'audio/opus' : 'video/VP8',
        });
        this.pendingByCid.set(request.cid, info);
        this.send({ case: 'trackPublished', value: new lk.TrackPublishedResponse({ cid: request.cid, track: info }) });
    }

    onMute(request) {
        const entry = this.tracks.get(request.sid);
        if (!entry) {
            // Muted before its media came: it starts muted.
            for (const info of this.pendingByCid.values())
                if (info.sid === request.sid)
                    info.muted = request.muted;
            return;
        }
        entry.info.muted = request.muted;
        this.room.broadcastUpdate(this);
    }

    // Subscription on or off: the forward stays negotiated, only its packets stop.
    setForwarding(trackSids, on) {
        for (const other of this.room.others(this))
            for (const sid of trackSids) {
                const entry = other.tracks.get(sid);
                const forward = entry && entry.forwards.get(this.sid);
                if (!forward)
                    continue;
                forward.active = on;
                if (on && entry.info.type === lk.TrackType.VIDEO && entry.track)
                    try {
                        entry.transceiver.receiver.sendRtcpPLI(entry.track.ssrc);
                    } catch {}
            }
    }

    async onRequest(request) {
        const { case: kind, value } = request.message;
        switch (kind) {
            case 'offer':
                await this.onPublisherOffer(value.sdp);
                break;
            case 'answer':
                await this.onSubscriberAnswer(value.sdp);
                break;
            case 'trickle': {
                const pc = value.target === lk.SignalTarget.PUBLISHER ? this.publisher : this.subscriber;
                const init = JSON.parse(value.candidateInit);
                if (init.candidate)
                    await pc.addIceCandidate(init).catch(() => {});
                break;
            }
            case 'addTrack':
                this.onAddTrack(value);
                break;
            case 'mute':
                this.onMute(value);
                break;
            case 'subscription':
                this.setForwarding(value.trackSids, value.subscribe);
                break;
            case 'trackSetting':
                this.setForwarding(value.trackSids, !value.disabled);
                break;
            case 'leave':
                this.close();
                break;
            case 'ping':
                this.send({ case: 'pong', value: BigInt(Date.now()) });
                break;
            case 'pingReq':
                this.send({
                    case: 'pongResp',
                    value: new lk.Pong({ lastPingTimestamp: value.timestamp, timestamp: BigInt(Date.now()) }),
                });
                break;
            default:
                break;
        }
    }

    close() {
        if (this.closed)
            return;
        this.closed = true;
        const room = this.room;
        room.participants.delete(this.sid);
        for (const entry of this.tracks.values())
            for (const other of room.others(this))
                other.dropForward(entry);
        for (const other of room.participants.values())
            for (const entry of other.tracks.values())
                entry.forwards.delete(this.sid);
        this.state = lk.ParticipantInfo_State.DISCONNECTED;
        room.broadcastUpdate(this, this);
        this.publisher?.close().catch(() => {});
        this.subscriber?.close().catch(() => {});
        try {
            this.ws.close();
        } catch {}
        if (room.participants.size === 0)
            rooms.delete(room.name);
        log(`participant left room (${room.participants.size} remain)`);
    }
}

// ---- speaking and connection quality ----

// Speaking is judged from the audio packet rate: with discontinuous transmission a silent microphone
// sends a few packets a second, a voice about fifty.
setInterval(() => {
    for (const room of rooms.values()) {
        let changed = [];
        for (const p of room.participants.values()) {
            const speaking = p.audioPackets >= 6;
            p.audioPackets = 0;
            if (speaking !== p.speaking) {
                p.speaking = speaking;
                changed.push(new lk.SpeakerInfo({ sid: p.sid, level: speaking ? 0.5 : 0, active: speaking }));
            }
        }
        if (changed.length)
            for (const p of room.participants.values())
                p.send({ case: 'speakersChanged', value: new lk.SpeakersChanged({ speakers: changed }) });
    }
}, 300).unref();

setInterval(() => {
    for (const room of rooms.values()) {
        const updates = [...room.participants.values()].map(
            (p) => new lk.ConnectionQualityInfo({ participantSid: p.sid, quality: lk.ConnectionQuality.EXCELLENT, score: 5 })
        );
        for (const p of room.participants.values())
            p.send({ case: 'connectionQuality', value: new lk.ConnectionQualityUpdate({ updates }) });
    }
}, 2000).unref();

// ---- transport ----

function tokenOf(url) {
    return url.searchParams.get('access_token') || '';
}

// ---- room administration (the RoomService calls the call service makes for a call's administrators) ----

// The claims of an administrator token for a room, or throws with the refusal text.
function verifyAdmin(authorization, room) {
    const token = String(authorization || '').replace(/^Bearer /, '');
    const claims = verifyToken(token.includes('.') ? token : '', null, true);
    if (!claims.video.roomAdmin || claims.video.room !== room)
        throw new Error('permissions denied: no room admin grant for this room');
    return claims;
}

function readJson(req, limit = 64 * 1024) {
    return new Promise((resolve, reject) => {
        let size = 0;
        const chunks = [];
        req.on('data', (chunk) => {
            size += chunk.length;
            if (size > limit) {
                reject(new Error('request too large'));
                req.destroy();
                return;
            }
            chunks.push(chunk);
        });
        req.on('end', () => {
            try {
                resolve(JSON.parse(Buffer.concat(chunks).toString('utf8') || '{}'));
            } catch {
                reject(new Error('malformed JSON'));
            }
        });
        req.on('error', reject);
    });
}

function twirpError(res, status, code, msg) {
    res.writeHead(status, { 'content-type': 'application/json' }).end(JSON.stringify({ code, msg }));
}

async function administer(req, res, method) {
    let body;
    try {
        body = await readJson(req);
    } catch (error) {
        twirpError(res, 400, 'malformed', error.message);
        return;
    }
    const roomName = String(body.room || '');
    const identity = String(body.identity || '');
    try {
        verifyAdmin(req.headers.authorization, roomName);
    } catch (error) {
        twirpError(res, 401, 'unauthenticated', error.message);
        return;
    }
    const room = rooms.get(roomName);
    const target = room && [...room.participants.values()].find((p) => p.identity === identity);
    if (!target) {
        twirpError(res, 404, 'not_found', 'participant not found');
        return;
    }
    if (method === 'RemoveParticipant') {
        target.send({
            case: 'leave',
            value: new lk.LeaveRequest({ canReconnect: false, reason: lk.DisconnectReason.PARTICIPANT_REMOVED }),
        });
        target.close();
        log('participant removed by an administrator');
    } else {
        // Without a track sid every microphone track of the participant is muted.
        const muted = body.muted !== false;
        const wanted = String(body.track_sid || body.trackSid || '');
        for (const entry of target.tracks.values()) {
            const isWanted = wanted ? entry.info.sid === wanted : entry.info.type === lk.TrackType.AUDIO;
            if (!isWanted)
                continue;
            entry.info.muted = muted;
            target.send({ case: 'mute', value: new lk.MuteTrackRequest({ sid: entry.info.sid, muted }) });
        }
        room.broadcastUpdate(target);
    }
    res.writeHead(200, { 'content-type': 'application/json' }).end('{}');
}

const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://localhost');
    const admin = /^\/twirp\/livekit\.RoomService\/(RemoveParticipant|MutePublishedTrack)$/.exec(url.pathname);
    if (admin && req.method === 'POST') {
        administer(req, res, admin[1]).catch((error) => twirpError(res, 500, 'internal', String(error && error.message)));
        return;
    }
    if (url.pathname === '/rtc/validate') {
        try {
            verifyToken(tokenOf(url), url.searchParams.get('room'));
            res.writeHead(200, { 'content-type': 'text/plain' }).end('success');
        } catch (error) {
            res.writeHead(401, { 'content-type': 'text/plain' }).end(error.message);
        }
        return;
    }
    res.writeHead(404).end();
});

const wss = new WebSocketServer({ noServer: true });
server.on('upgrade', (req, socket, head) => {
    const url = new URL(req.url, 'http://localhost');
    if (url.pathname !== '/rtc') {
        socket.end('HTTP/1.1 404 Not Found\r\n\r\n');
        return;
    }
    let claims;
    try {
        claims = verifyToken(tokenOf(url), url.searchParams.get('room'));
    } catch (error) {
        const body = error.message;
        socket.end(`HTTP/1.1 401 Unauthorized\r\ncontent-type: text/plain\r\ncontent-length: ${Buffer.byteLength(body)}\r\n\r\n${body}`);
        return;
    }
    wss.handleUpgrade(req, socket, head, (ws) => join(ws, claims));
});

function join(ws, claims) {
    const name = claims.video.room;
    if (!rooms.has(name))
        rooms.set(name, new Room(name));
    const room = rooms.get(name);
    // The same identity joining again replaces its old session.
    for (const old of [...room.participants.values()])
        if (old.identity === String(claims.sub))
            old.close();
    const p = new Participant(room, ws, claims);
    room.participants.set(p.sid, p);
    p.start();
    p.send({
        case: 'join',
        value: new lk.JoinResponse({
            room: room.info(),
            participant: p.info(),
            otherParticipants: room.others(p).map((o) => o.info()),
            serverVersion: '1.0.0-local',
            subscriberPrimary: false,
            pingTimeout: 15,
            pingInterval: 5,
        }),
    });
    room.broadcastUpdate(p, p);
    for (const other of room.others(p))
        for (const entry of other.tracks.values())
            p.subscribeTo(other, entry);
    // Speakers are sent as they change: one who joins is told who already speaks.
    const speaking = room.others(p).filter((o) => o.speaking);
    if (speaking.length)
        p.send({
            case: 'speakersChanged',
            value: new lk.SpeakersChanged({
                speakers: speaking.map((o) => new lk.SpeakerInfo({ sid: o.sid, level: 0.5, active: true })),
            }),
        });
    log(`participant joined room (${room.participants.size} in it)`);

    let queue = Promise.resolve();
    ws.on('message', (data) => {
        let request;
        try {
            request = lk.SignalRequest.fromBinary(new Uint8Array(data));
        } catch {
            log('undecodable signal request; ignored');
            return;
        }
        queue = queue.then(() => p.onRequest(request)).catch((error) => log('request failed:', String(error && error.message)));
    });
    ws.on('close', () => p.close());
    ws.on('error', () => p.close());
}

server.listen(port, '127.0.0.1', () => log(`listening on 127.0.0.1:${port}`));
for (const signal of ['SIGTERM', 'SIGINT'])
    process.on(signal, () => {
        for (const room of rooms.values())
            for (const p of room.participants.values())
                p.close();
        server.close();
        process.exit(0);
    });
